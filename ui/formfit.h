// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QGroupBox;
class QMainWindow;
class QWidget;
class Ui_MainWindow;

// Keeps the fixed-size form readable with whatever font the desktop gives it. The form was laid
// out for a small, narrow dialog font; where its texts and values show whole in that geometry it
// is left exactly as built, otherwise the groups and their containers grow to the smallest size
// that shows every text whole and the window is fixed at that size. The font is never touched.
// With Qt's own style: 507 × 219 for Liberation Sans 7 to 9 (Arial's metrics), DejaVu Sans 7,
// Noto Sans 7 and Cantarell 8; 529 × 234 for DejaVu Sans 9, 529 × 259 for Noto Sans 10, 557 ×
// 259 for Cantarell 11, 684 × 295 for DejaVu Sans 14 (docs/screenshots/, scripts/screenshots.sh).
class FormFit
{
public:
    // Remembers the geometry the form was built with; `form` must belong to `window`.
    FormFit(Ui_MainWindow &form, QMainWindow *window);

    // Returns to the built geometry, then grows it where the current font needs more room.
    void fit();

    // Whether the text or value of `widget` (a label, push button or spin box) is shown whole at
    // its present size.
    static bool showsWhole(const QWidget *widget);

private:
    struct Placement
    {
        QWidget *widget;
        QRect built;
    };

    void restoreBuiltGeometry();
    bool everythingShowsWhole() const;
    QSize grow();
    void placeContainers(QGroupBox *group);
    QList<QWidget *> contentWidgets() const;
    QRect builtGeometry(const QWidget *widget) const;
    int statusBarHeight() const;

    Ui_MainWindow &form;
    QMainWindow *window;
    QSize builtWindowSize;
    QSize builtRowSpacer;
    QList<Placement> placements;
};
