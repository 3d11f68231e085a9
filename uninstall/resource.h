// Resource ids of the uninstaller.
#pragma once

#define IDI_UNINSTALL 1

#define IDD_UNINSTALL 100

#define IDC_CMDUNINSTALL 1001
#define IDC_CHKDELETEFOLDERS 1002
#define IDC_LABEL1 1011
#define IDC_LABEL2 1012
#define IDC_LABEL3 1013
#define IDC_LABEL4 1014
#define IDC_LABEL5 1015
// cmdCancel is IDCANCEL, so that the Esc key presses it.
