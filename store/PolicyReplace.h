#pragma once
// Replacing the policy file by a complete new copy, on every Windows.
// MoveFileEx replaces in one step, but Windows 95 has it only as a stub that
// fails. There the old file is renamed aside, the new copy renamed in and the
// old one deleted; a start after a cut between the first two steps finds the
// aside copy alone and puts it back.
#include <string>

// Puts fresh (a complete file) in place of target. False, with GetLastError
// set, when it could not: target is then as it was and fresh is kept.
bool ReplaceFileWith(const std::string &fresh, const std::string &target);

// Where target waits while it is replaced: its name with the extension ".old".
std::string AsideFileName(const std::string &target);

// Ends a replace that was cut off: with target missing its aside copy is put
// back; with both there, the aside copy is out of date and goes.
void RecoverAsideFile(const std::string &target);
