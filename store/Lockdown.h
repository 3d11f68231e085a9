#pragma once
// The lockdown switch in the machine's registry.

// 0: on (user profiles on and the policy download names Quorv.pol);
// 1: user profiles off; 2: another policy file (or none) is named.
int GetStartupMode();
