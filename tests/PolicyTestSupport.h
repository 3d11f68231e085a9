#pragma once
// Policy-file fixtures for tests that link the store.
#include <string>
#include <vector>

// Opens the policy file under this program's HiveKeyName, adds the users,
// commits it; false when the file could not be written.
bool MakePolicyFile(const std::vector<std::string> &names);
// The names under Users as the file holds them, read by opening and closing it.
std::vector<std::string> UsersInFile();
// Config\Probe as the file holds it, read by opening and closing the file.
std::string ProbeInFile();
