// SPDX-License-Identifier: GPL-3.0-or-later
#include "formfit.h"

#include "ui_mainwindow.h"

#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

// Space the form leaves between neighbouring groups and at the window's edges.
constexpr int GroupGap = 2;
constexpr int WindowMargin = 4;
// Space between a group's title and the first row of its contents.
constexpr int TitleGap = 2;

// QLineEdit's own inset of its text, on each side.
constexpr int EditHorizontalInset = 2;

// A spin box's value as its editor shows it: no group separators, with prefix and suffix.
QString shownValue(const QString &prefix, QString number, const QString &suffix,
                   const QLocale &locale)
{
    // QLocale groups digits by default: in US English 12000 comes back as "12,000", which would
    // measure wider than the "12000" in the box.
    number.remove(locale.groupSeparator());
    return prefix + number + suffix;
}

// Both ends of the range are given because either can be the wider: for -100 to 99 it is the
// minimum. A box that is neither kind gives an empty list, which widestAdvance() measures as 0.
QStringList extremeTexts(const QAbstractSpinBox *box)
{
    const QLocale locale = box->locale();
    QStringList texts;
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) {
        for (const int value : {whole->minimum(), whole->maximum()})
            texts.append(
                shownValue(whole->prefix(), locale.toString(value), whole->suffix(), locale));
    } else if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) {
        for (const double value : {decimal->minimum(), decimal->maximum()})
            texts.append(shownValue(decimal->prefix(),
                                    locale.toString(value, 'f', decimal->decimals()),
                                    decimal->suffix(), locale));
    }
    return texts;
}

int widestAdvance(const QFontMetrics &metrics, const QStringList &texts)
{
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// The widest value a spin box must show. A value the controller does not hold in flash yet is
// shown in bold, so the bold face must fit too.
int widestValueAdvance(const QAbstractSpinBox *box)
{
    QFont bold = box->font();
    bold.setBold(true);
    const QStringList texts = extremeTexts(box);
    return std::max(widestAdvance(box->fontMetrics(), texts),
                    widestAdvance(QFontMetrics(bold), texts));
}

// Filled by hand, since QPushButton's own initStyleOption() is protected. The auto-default flag
// matters for the size: wholeSize() adds room for the default indicator only when it is set.
QStyleOptionButton buttonOption(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features = QStyleOptionButton::None;
    if (button->autoDefault() || button->isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    return option;
}

// Where the style draws a button's text.
QRect buttonTextArea(const QPushButton *button)
{
    const QStyleOptionButton option = buttonOption(button);
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Where a spin box's editor draws its value. Taken from the style rather than from the editor,
// which is only moved into place when the box is shown.
QRect spinBoxTextArea(const QAbstractSpinBox *box, QSize size)
{
    QStyleOptionSpinBox option;
    option.initFrom(box);
    // The size asked about replaces the box's current one, so wholeSize() can try widths without
    // resizing the box.
    option.rect = QRect(QPoint(), size);
    option.buttonSymbols = box->buttonSymbols();
    option.frame = box->hasFrame();
    option.subControls = QStyle::SC_SpinBoxEditField;
    if (box->buttonSymbols() != QAbstractSpinBox::NoButtons)
        option.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    if (box->hasFrame())
        option.subControls |= QStyle::SC_SpinBoxFrame;
    const QRect field =
        box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box);
    const auto *editor = box->findChild<const QLineEdit *>();
    const QMargins textMargins = editor ? editor->textMargins() : QMargins();
    // Only the size of the result means anything, as the field's position is dropped. A field 60
    // wide with no text margins leaves 60 - 2 * 2 = 56 for the text.
    return QRect(QPoint(), field.size())
        .marginsRemoved(textMargins)
        .adjusted(EditHorizontalInset, 0, -EditHorizontalInset, 0);
}

// The title's rectangle in the group's own coordinates, worked out for the size the group has at
// the time of the call.
QRect groupTitleArea(const QGroupBox *group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.features = QStyleOptionFrame::None;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                          group);
}

// The smallest size at which `widget` shows its text or value whole.
QSize wholeSize(const QWidget *widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        const QStyle *style = button->style();
        const QStyleOptionButton option = buttonOption(button);
        // Margin and frame lie on both sides of the text, hence the doubling: a margin of 6 and a
        // frame of 2 make 2 * (6 + 2) = 16.
        int chrome = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                          style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button));
        if (option.features & QStyleOptionButton::AutoDefaultButton)
            chrome += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
        return {metrics.horizontalAdvance(button->text()) + chrome, button->sizeHint().height()};
    }
    // A spin box's minimum hint is sized for its range's extremes, but some styles leave the
    // editor a pixel or two short of them; its height is fixed.
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(widget)) {
        QSize size(box->minimumSizeHint().width(), box->sizeHint().height());
        const int widest = widestValueAdvance(box);
        // Each try adds what is missing and measures again, since a style need not pass all the
        // added width on to the editor. If 50 is needed and 47 is there, the box grows by 3. The
        // limit of three tries ends the loop even with a style that never gives enough.
        for (int tries = 0; tries < 3; ++tries) {
            const int shortBy = widest - spinBoxTextArea(box, size).width();
            if (shortBy <= 0)
                break;
            size.rwidth() += shortBy;
        }
        return size;
    }
    return widget->minimumSizeHint();
}

// The style adds the frame and the arrow around the text. The name is a fixed sample, so the
// result follows the font and style but not the ports that happen to be listed.
int usualPortNameWidth(const QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.currentText = QStringLiteral("ttyUSB0");
    const QSize text(box->fontMetrics().horizontalAdvance(option.currentText),
                     box->fontMetrics().height());
    return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width();
}

// Collects the widgets in layout order, going into nested layouts but not into the widgets' own
// children. Spacers are neither widget nor layout and drop out.
QList<QWidget *> widgetsIn(const QLayout *layout)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            widgets.append(item->widget());
        else if (item->layout())
            widgets.append(widgetsIn(item->layout()));
    }
    return widgets;
}

// Forgets the sizes a layout and the layouts nested in it have worked out.
void invalidateAll(QLayout *layout)
{
    // Invalidating a layout does not reach those nested in it, which would go on answering with
    // their cached sizes.
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *nested = layout->itemAt(i)->layout())
            invalidateAll(nested);
    }
    layout->invalidate();
}

// Lays the container out at once instead of waiting for the event loop, so its contents can be
// measured straight afterwards. The layouts are invalidated first because activate() does nothing
// on one that is already active. The container must have a layout.
void settle(QWidget *container)
{
    invalidateAll(container->layout());
    container->layout()->activate();
}

QList<QWidget *> containersOf(const QGroupBox *group)
{
    QList<QWidget *> containers;
    for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->layout())
            containers.append(child);
    }
    return containers;
}

} // namespace

// Records the geometry the form has at this moment as the built one, so the form must be set up
// and not yet refitted. Later fits start from these numbers and make neither the window nor a
// group smaller than them. The widgets stay owned by the form.
FormFit::FormFit(Ui_MainWindow &form, QMainWindow *window)
    : form(form)
    , window(window)
    , builtWindowSize(window->size())
    , builtRowSpacer(form.horizontalSpacer->sizeHint())
{
    for (QGroupBox *group : form.centralWidget->findChildren<QGroupBox *>()) {
        placements.append({group, group->geometry()});
        for (QWidget *container : containersOf(group))
            placements.append({container, container->geometry()});
    }
}

// A spin box is judged by the widest value of its range in either weight, not by what it shows
// now, so the answer does not change as values are edited or marked. Kinds of widget not tested
// here count as whole.
bool FormFit::showsWhole(const QWidget *widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const auto fits = [&metrics](int textWidth, QRect area) {
        return textWidth <= area.width() && metrics.height() <= area.height();
    };
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return fits(metrics.horizontalAdvance(label->text()), label->contentsRect());
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        return fits(metrics.horizontalAdvance(button->text()), buttonTextArea(button));
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(widget))
        return fits(widestValueAdvance(box), spinBoxTextArea(box, box->size()));
    return true;
}

// Starts from the built geometry each time, so repeated fits do not add up, and a smaller font
// brings the form back to its built size. It grows only if something does not fit there.
void FormFit::fit()
{
    restoreBuiltGeometry();
    if (everythingShowsWhole())
        return;
    const QSize grown = grow();
    window->setFixedSize(grown);
}

void FormFit::restoreBuiltGeometry()
{
    // Minimum sizes left by an earlier grow() would keep the layouts from shrinking back.
    for (QWidget *widget : contentWidgets())
        widget->setMinimumSize(0, 0);
    // The combo box is set on its own because contentWidgets() leaves combo boxes out.
    form.comboBox->setMinimumSize(0, 0);
    for (QSpacerItem *spacer : {form.horizontalSpacer, form.horizontalSpacer_2})
        spacer->changeSize(builtRowSpacer.width(), builtRowSpacer.height(), QSizePolicy::Expanding,
                           QSizePolicy::Minimum);
    // Comes after the minimums and spacers are reset, as settling lays the contents out with the
    // values in force at that moment.
    for (const Placement &placement : std::as_const(placements)) {
        placement.widget->setGeometry(placement.built);
        if (placement.widget->layout())
            settle(placement.widget);
    }
    window->setFixedSize(builtWindowSize);
}

bool FormFit::everythingShowsWhole() const
{
    const QList<QWidget *> contents = contentWidgets();
    if (!std::all_of(contents.begin(), contents.end(), &FormFit::showsWhole))
        return false;
    // Groups are placed in the central widget's coordinates, so the status bar's share of the
    // window is not theirs to use.
    const int centralHeight = window->height() - statusBarHeight();
    for (const QGroupBox *group : form.centralWidget->findChildren<QGroupBox *>()) {
        const QRect title = groupTitleArea(group);
        // QRect::right() is the last pixel inside, one less than the edge. In a group 200 wide, a
        // title with right() at 199 still fits and one at 200 does not.
        if (title.right() >= group->width() || group->geometry().right() >= window->width() ||
            group->geometry().bottom() >= centralHeight)
            return false;
        for (const QWidget *container : containersOf(group)) {
            if (!group->rect().contains(container->geometry()))
                return false;
        }
        // Contents sit in a container and that container in the group, hence the two parents.
        // Their position is mapped to the group, because the title's rectangle is in the group's
        // coordinates.
        for (const QWidget *widget : contents) {
            if (widget->parentWidget()->parentWidget() == group &&
                QRect(widget->mapTo(group, QPoint()), widget->size()).intersects(title))
                return false;
        }
    }
    return true;
}

QSize FormFit::grow()
{
    const QList<QWidget *> contents = contentWidgets();
    int rowHeight = 0;
    for (QWidget *widget : contents) {
        // The minimums set here are what the containers' layouts add up later, when
        // placeContainers() asks for their total minimum size.
        widget->setMinimumSize(wholeSize(widget));
        if (qobject_cast<QAbstractSpinBox *>(widget))
            rowHeight = std::max(rowHeight, widget->minimumHeight());
    }
    // Row labels stand beside their boxes, and the spacer above them takes a heading's height
    // and the spacing below it (a layout puts no spacing after a spacer), so each label stays
    // level with its row.
    for (QLabel *rowLabel : {form.ROLLlabel, form.PITCHlabel, form.RCRolllabel, form.RCPitchlabel,
                             form.RollOffsetlabel, form.PitchOffsetlabel, form.acclabel})
        rowLabel->setMinimumHeight(std::max(rowLabel->minimumHeight(), rowHeight));
    int headingHeight = 0;
    for (const QLabel *heading :
         {form.Plabel, form.Ilabel, form.Dlabel, form.POWERlabel, form.RCMINlabel, form.RCMAXlabel})
        headingHeight = std::max(headingHeight, heading->minimumHeight());
    // For example, headings 20 high with a spacing of 6 give a spacer 26 high.
    const int rowSpacerHeight = headingHeight + form.verticalLayout_5->spacing();
    for (QSpacerItem *spacer : {form.horizontalSpacer, form.horizontalSpacer_2})
        spacer->changeSize(builtRowSpacer.width(), rowSpacerHeight, QSizePolicy::Expanding,
                           QSizePolicy::Minimum);
    // Long port names have a tooltip and a wide list of their own; the box shows a usual one.
    form.comboBox->setMinimumSize(
        std::max(builtGeometry(form.layoutWidget6).width() / 3, usualPortNameWidth(form.comboBox)),
        form.comboBox->sizeHint().height());
    // Changing a spacer's size does not tell its layout, so cached sizes must be dropped before
    // placeContainers() reads the minimums.
    for (const Placement &placement : std::as_const(placements)) {
        if (placement.widget->layout())
            invalidateAll(placement.widget->layout());
    }

    // The order matters: each group is pushed right by the one before it in its row, and each row
    // down by the row above.
    const QList<QList<QGroupBox *>> rows = {{form.PIDgroupBox, form.advancedgroupBox},
                                            {form.RCgroupBox, form.groupBox}};
    QSize needed = builtWindowSize;
    int rowTop = 0;
    for (const QList<QGroupBox *> &row : rows) {
        const QRect firstBuilt = builtGeometry(row.first());
        // A row moves down only if the one above now reaches into it. With a built top of 200, a
        // row above ending at 230 moves it to 230 + 2 = 232, while one ending at 180 leaves it at
        // 200.
        const int top = std::max(firstBuilt.top(), rowTop);
        int left = firstBuilt.left();
        int bottom = top;
        for (QGroupBox *group : row) {
            const QRect built = builtGeometry(group);
            left = std::max(built.left(), left);
            group->move(left, top);
            // Gives the group its new size, so its right and bottom edges may be read only after
            // this call.
            placeContainers(group);
            left = group->geometry().right() + 1 + GroupGap;
            bottom = std::max(bottom, group->geometry().bottom() + 1);
            needed.setWidth(std::max(needed.width(), group->geometry().right() + 1 + WindowMargin));
        }
        rowTop = bottom + GroupGap;
        // The rows are measured in the central widget but the result is the window's size, so the
        // status bar's height is added.
        needed.setHeight(std::max(needed.height(), bottom + WindowMargin + statusBarHeight()));
    }
    return needed;
}

// Places the containers of `group` side by side below its title, each at least as large as its
// layout's minimum and all of one height, so rows stay level; then sizes the group around them.
void FormFit::placeContainers(QGroupBox *group)
{
    QList<QWidget *> containers = containersOf(group);
    // Sorted by built position, since findChildren() promises no left-to-right order and each gap
    // below is measured from the left neighbour.
    std::sort(containers.begin(), containers.end(), [this](const QWidget *a, const QWidget *b) {
        return builtGeometry(a).left() < builtGeometry(b).left();
    });
    const QRect builtGroup = builtGeometry(group);
    int top = groupTitleArea(group).bottom() + 1 + TitleGap;
    int height = 0;
    for (const QWidget *container : std::as_const(containers)) {
        // All containers share the lowest of the tops: their built ones, or just below the title
        // if a larger font pushes it further down.
        top = std::max(top, builtGeometry(container).top());
        height = std::max(height, container->layout()->totalMinimumSize().height());
    }
    int right = 0;
    int previousBuiltRight = 0;
    for (QWidget *container : std::as_const(containers)) {
        const QRect built = builtGeometry(container);
        // The built gap is kept, and for the first container it is the left margin. Take
        // containers built at 10, 100 wide, and at 120, 50 wide: the gap is 10. If the first grows
        // to 130 it ends at 140, and the second moves from 120 to 150.
        const int gap = built.left() - previousBuiltRight;
        const int left = std::max(built.left(), right + gap);
        const int width = std::max(built.width(), container->layout()->totalMinimumSize().width());
        container->setGeometry(left, top, width, height);
        settle(container);
        right = left + width;
        previousBuiltRight = built.left() + built.width();
    }
    // The built margins are kept to the right and below. In the example above, a group built 180
    // wide has a right margin of 180 - 170 = 10, and the second container now ends at 200, so the
    // group becomes 210 wide.
    const int rightMargin = builtGroup.width() - previousBuiltRight;
    int builtBottom = 0;
    for (const QWidget *container : std::as_const(containers))
        builtBottom = std::max(builtBottom, builtGeometry(container).bottom() + 1);
    const int bottomMargin = builtGroup.height() - builtBottom;
    const int width = std::max({builtGroup.width(), right + rightMargin,
                                groupTitleArea(group).right() + 1 + 2 * TitleGap});
    const int groupHeight = std::max(builtGroup.height(), top + height + bottomMargin);
    group->resize(width, groupHeight);
}

// Only labels, buttons and spin boxes laid out in a group's container are returned. Widgets placed
// elsewhere are neither checked nor given a minimum size through this list.
QList<QWidget *> FormFit::contentWidgets() const
{
    QList<QWidget *> contents;
    for (const QGroupBox *group : form.centralWidget->findChildren<QGroupBox *>()) {
        for (const QWidget *container : containersOf(group)) {
            for (QWidget *widget : widgetsIn(container->layout())) {
                if (qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget) ||
                    qobject_cast<QAbstractSpinBox *>(widget))
                    contents.append(widget);
            }
        }
    }
    return contents;
}

QRect FormFit::builtGeometry(const QWidget *widget) const
{
    for (const Placement &placement : placements) {
        if (placement.widget == widget)
            return placement.built;
    }
    // A widget that the constructor did not record answers with its present geometry, which may
    // have changed since the form was built.
    return widget->geometry();
}

int FormFit::statusBarHeight() const
{
    // The hint is used because the bar's actual height is settled only when the window is laid
    // out.
    return window->statusBar()->sizeHint().height();
}
