#pragma once
// Policy-file fixtures for tests that link the store.
#include <initializer_list>
#include <string>

// Opens the policy file under this program's HiveKeyName, adds the users, closes it.
// false when the file could not be written.
bool MakePolicyFile(std::initializer_list<const char *> names);
// Config\Probe as the file holds it, read by opening and closing the file.
std::string ProbeInFile();
