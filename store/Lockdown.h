#pragma once
// The lockdown switch in the machine's registry.
#include "Exceptions.h"

#include <string>

// A lockdown value of the wrong type, or one that cannot be read; the message
// names the value and its key.
class ELockdownValue : public ERegistryException {
public:
  using ERegistryException::ERegistryException;
};

// 0: on (user profiles on and the policy download names Quorv.pol);
// 1: user profiles off; 2: another policy file (or none) is named.
// Raises ELockdownValue.
int GetStartupMode();

// Whether "NetworkPath" names a policy file other than this system's: the
// lockdown query's 2 with a file named. The machine then follows someone
// else's system policies, whose values are not this system's to change.
// Raises ELockdownValue.
bool OtherPolicyFileNamed();

// Makes Windows use user profiles and download Quorv.pol at every logon, and
// start the tray agent. Needs the policy file open.
void TurnOn();
// Undoes TurnOn on the machine (the policy file's own Run value stays).
void TurnOff();
// Removes only the machine's Run value "QVTray", which starts the tray agent.
void RemoveTrayAgentRun();

// The Run value "QVTray" in the open policy file, as TurnOn writes it: the
// tray agent beside the running program.
void WritePolicyTrayAgent();
// The name that the next Windows logon prompt offers (Network\Logon "username").
void SetNextLogonName(const std::string &name);

// The folder of a program file without its last backslash, but a root such as
// C:\ keeps it.
std::string ProgramFolderOf(const std::string &programPath);
// The tray agent's command in the Run values: QVTray.exe in programFolder, in
// double quotes so that blanks in the folder cannot start another program.
std::string TrayAgentCommand(const std::string &programFolder);
