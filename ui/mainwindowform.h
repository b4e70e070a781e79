#pragma once

// The generated form is named after the window so that its texts live in the "MainWindow"
// translation context; the rest of the code knows it as the form record.
#include "ui_mainwindow.h"

using MainWindowForm = Ui_MainWindow;
