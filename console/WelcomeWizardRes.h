// Resource ids of the welcome wizard (dialogs 150-159, controls 1500-1599).
#pragma once

#define IDD_WELCOMEWIZARD 150
#define IDD_WW_WELCOME 151
#define IDD_WW_NAME 152
#define IDD_WW_ICON 153
#define IDD_WW_FINISH 154

// The wizard's own controls (Cancel is IDCANCEL, for Esc and the close box)
#define IDC_WW_FINISH 1501
#define IDC_WW_NEXT 1502
#define IDC_WW_BACK 1503
#define IDC_WW_HELP 1504
#define IDC_WW_PAGES 1505
#define IDC_WW_RULE 1506
// Welcome page
#define IDC_WW_SHAPE1 1510
#define IDC_WW_LBLTITLE 1511
#define IDC_WW_LABEL15 1512
#define IDC_WW_LABEL1 1513
#define IDC_WW_LABEL2 1514
#define IDC_WW_LABEL3 1515
// Name page
#define IDC_WW_LABEL4 1520
#define IDC_WW_TXTNAME 1521
#define IDC_WW_LABEL5 1522
#define IDC_WW_LABEL6 1523
#define IDC_WW_LABEL10 1524
// Icon page
#define IDC_WW_LABEL7 1530
#define IDC_WW_BEVELICON 1531
#define IDC_WW_IMGUSERICON 1532
#define IDC_WW_BROWSEICON 1533
#define IDC_WW_LSTVIEWICONS 1534
#define IDC_WW_LABEL8 1535
#define IDC_WW_LABEL9 1536
// Finish page
#define IDC_WW_SHAPE2 1540
#define IDC_WW_LABEL11 1541
#define IDC_WW_LABEL14 1542
#define IDC_WW_LABEL12 1543
#define IDC_WW_LABEL19 1544
#define IDC_WW_LABEL13 1545
