// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "failure.h"
#include "historyentry.h"
#include "parametertable.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <optional>

// What the timeline is opened on and what it may ask of the window. The timeline lives in a
// library of its own (it brings Qt Charts), loaded when it first opens; this header is all the
// window and the library share.
struct TimelineRequest
{
    // The history's folder; the timeline reads it itself.
    QString historyFolder;
    // The connected board (its portShortIdentity), shown first; empty when none is.
    QString device;
    // What the connected board holds now: the last point of its plots.
    std::optional<Protocol::WireValues> held;
    // When the board was found to hold them; now when not given.
    QDateTime heldAt;
    // Shows an entry against the board in the compare dialog, from where it may be applied.
    std::function<void(const HistoryEntry &entry)> compare;
    // Lets the user write the entry's note, over `parent`; the note stored, or nothing when the
    // user left it as it was or it could not be stored (the window has said why).
    std::function<std::optional<QString>(const HistoryEntry &entry, QWidget *parent)> editNote;
};

// The timeline's window, as the window drives it.
class TimelineView : public QDialog
{
public:
    using QDialog::QDialog;

    // The board's values changed, or it went away (nothing).
    virtual void showHeld(const std::optional<Protocol::WireValues> &held) = 0;
    // Reads the history again, keeping the device chosen.
    virtual void reload() = 0;
};

class TimelinePlugin
{
public:
    virtual ~TimelinePlugin() = default;
    virtual TimelineView *createTimeline(const TimelineRequest &request, QWidget *parent) = 0;
};

#define TimelinePlugin_iid "org.gimbalconfig.GimbalConfig.TimelinePlugin/1"
Q_DECLARE_INTERFACE(TimelinePlugin, TimelinePlugin_iid)
