#pragma once
// Telling a whole policy file from a damaged one. Under Wine a hive file cut
// short loads without an error (the part before the cut), and would look
// like a file with fewer users. So each save records the number of users
// twice: in Config, near the file's start, and in the key "Written", which
// sorts after every other key and so comes last in the text hive that Wine
// writes. Files of earlier versions hold neither and load as before.
#include <string>

extern const char kWrittenKey[];      // "Written"
extern const char kSavedUsersValue[]; // "Last Saved Users", in Config and in Written

// Writes the record into the open policy file's key, just before it is saved.
void WriteSaveRecord();
// Why the policy file just loaded (file, its key HiveKeyName) is damaged, as
// the end of a sentence that names it; empty when it looks whole.
std::string PolicyDamage(const std::string &file);
// Keeps file as it is now in a copy beside it ("Quorv.bad", or a numbered
// name when one of other content is there) and returns its path; a copy of
// the same bytes already there serves again. Raises Exception.
std::string KeepDamagedFile(const std::string &file);

// Whether two hive files hold the same values in the same keys, where both
// are text hives: the times of the keys, and keys without values (which
// reading a setting creates), make no difference. False for other files.
bool SameHiveAsFile(const std::string &a, const std::string &b);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string &file, std::string &bytes);
