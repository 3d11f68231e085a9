#pragma once
// The policy file "Quorv.pol": a registry hive that each program loads under
// HKEY_LOCAL_MACHINE\<HiveKeyName> while it works on it.
#include <functional>
#include <string>

extern std::string PolicyFileName; // <Windows directory>\Quorv.pol
extern std::string HiveKeyName;    // the program file's base name
extern std::string UsersKeyName;   // HiveKeyName + "\Users"
extern bool PolicyLoaded;

// Derives the names from GetWindowsDirectory and the program's own path.
// Raises Exception when the program's file name cannot serve as a key name
// (empty, or one of the machine's own keys such as Software or System).
void InitPolicyNames();
void InitPolicyNames(const std::string &programPath, const std::string &windowsDir);

enum class TPolicyOpenState {
  Closed,
  Hive,      // the file is loaded; changes go into its hive
  NewFile,   // no file yet: a plain key, saved into a new file on close
  Unreadable // the file exists but could not be loaded: left alone
};

// Opens the policy file (nothing when it is open already). Returns false when
// an existing file could not be loaded; the program then works on an empty
// plain key, and closing leaves the file exactly as it was.
bool LoadPolicyFile();
enum class TPolicyClose {
  KeepChanges, // write every change into the file
  ReadOnly     // the caller only read: leave the file as it is now, so that a
               // save another program made meanwhile is not overwritten
};

// Closes the file, writing it only when it holds changes: a run that only
// read leaves the file byte for byte as it was. Returns false when the
// changes could not be written; PolicyErrorText() says why.
bool UnloadPolicyFile(TPolicyClose how = TPolicyClose::KeepChanges);

// Writes every change made so far into the file and keeps it open: where the
// system writes a loaded hive itself a flush does it, elsewhere the hive is
// saved into a new file beside the policy file, which then replaces it. False
// when the changes did not reach the file; PolicyErrorText() says why.
bool SavePolicyFile();
// Whether the system writes a loaded hive back to its file (Windows does,
// Wine does not).
bool SystemWritesLoadedHives();
// For tests: runs after a save's copy is written, before it replaces the
// policy file; false stops the save there, as a program killed at that
// moment would.
extern std::function<bool(const std::string &temp)> BeforePolicyReplace;

// Puts the complete hive file copy in place of the policy file (which must
// not be open); false with PolicyErrorText() when it could not.
bool ReplacePolicyFileWith(const std::string &copy);
// The system's sentence for a Win32 error, with its number.
std::string SystemErrorText(unsigned long code);

TPolicyOpenState PolicyOpenState();
// How often this process has loaded the policy file: the console's start-up
// loads it once from the password check to its close, however many users
// it holds.
unsigned long PolicyLoadCount();
// Win32 error of the last failed load or write, and a sentence for the user.
unsigned long PolicyError();
std::string PolicyErrorText();
// Where the changes of the last write that failed are kept (a copy beside the
// file, or in the temporary folder when none could be made there), for the
// next start to offer; empty when they are not kept.
std::string PolicyChangesKeptIn();
// Why the file just loaded is damaged although it loaded (cut short, or its
// users not those its last save wrote), as the end of a sentence; empty
// when it looks whole or is not loaded.
std::string PolicyFileDamage();

// The policy file open for one piece of work. Making one opens the file;
// Commit writes every change into it and closes it, CloseReadOnly closes it
// and leaves the file as it is. One that leaves scope still open closes
// read-only, also when an exception passes: what was not committed is never
// saved. The file's state is one flag for the whole program, so objects are
// not nested: the first to close closes the file.
class TPolicyFile {
public:
  TPolicyFile();
  ~TPolicyFile();
  TPolicyFile(const TPolicyFile &) = delete;
  TPolicyFile &operator=(const TPolicyFile &) = delete;

  // False when an existing file could not be loaded; ErrorText says why, and
  // closing leaves that file exactly as it was.
  bool Readable() const { return readable_; }
  static std::string Damage() { return PolicyFileDamage(); }
  // Saves and keeps the file open; false when the changes did not reach it.
  bool Save();
  // Saves and closes; false when the changes did not reach the file.
  bool Commit();
  void CloseReadOnly();
  bool IsOpen() const { return open_; }
  static std::string ErrorText() { return PolicyErrorText(); }

private:
  bool readable_ = false;
  bool open_ = false;
};
