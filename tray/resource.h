// Resource ids of the tray agent.
#pragma once

#define IDI_QVTRAY 1

#define IDD_TRAYFORM 100
#define IDD_BADUSER 101

// The notice for an unlisted user
#define IDC_LABEL1 1001
#define IDC_IMAGE1 1002
#define IDC_LABEL2 1003
#define IDC_SHAPE1 1004
