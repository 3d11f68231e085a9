#pragma once
// Ids of the test dialog that hosts the shell controls (ShellControls.rc).
#define IDD_SHELLCONTROLS 100
#define IDC_DRIVES 101
#define IDC_TREE 102
#define IDC_FILES 103
#define IDC_SINGLEDRIVES 104
