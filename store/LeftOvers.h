#pragma once
// What an earlier run of a program may have left of the policy file: the key
// of a console that was killed while it had the file open, and copies kept
// beside the file ("qvpXXXX.tmp") by saves that could not replace it. Nothing
// of them is dropped unless it holds what the file holds, or the caller drops
// it on the administrator's word.
#include <string>
#include <vector>

// Why no file can be made beside the policy file (the folder and the
// reason), or empty when one can: a temporary file is made and removed.
std::string PolicyFolderProblem();

// When HKEY_LOCAL_MACHINE\<HiveKeyName> is left over and holds other content
// than the file (where the system does not write loaded hives itself), it is
// saved into a kept copy beside the file, which the next opening of the file
// no longer needs to keep; the copy's path is returned. Empty when there was
// nothing to keep. Raises Exception when it could not be kept.
std::string KeepLeftOverKey();

// A new name for a kept copy in the temporary folder ("qvkXXXX.tmp"), where
// a close that could not write beside the policy file keeps its changes;
// empty when none can be made there.
std::string KeptCopyInTempFolder();
// A new name in the temporary folder for a file of a moment; empty when none.
std::string ScratchFileInTempFolder();

// The kept copies beside the policy file and in the temporary folder whose
// content differs from it,
// newest first. Copies that hold what the file holds, and files of that
// name that cannot be read as a hive, are deleted.
std::vector<std::string> KeptPolicyCopies();
// Puts a kept copy in place of the policy file; false with PolicyErrorText()
// when it could not.
bool UseKeptCopy(const std::string &copy);
// What taking the copy would change, as a sentence: the users it would add,
// remove or change, and the console's own settings; empty when nothing.
std::string KeptCopyChanges(const std::string &copy);
// When the copy was written (local time, for the question).
std::string KeptCopyTime(const std::string &copy);
