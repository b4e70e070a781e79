// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// What a message box looked like when it appeared.
struct SeenMessageBox
{
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttonTexts;
    QString defaultButtonText;
    bool closeButtonHint = true;
};

// Waits, from inside the box's own event loop, for the next modal message box, records what it
// shows and then answers it with `answer`.
class ModalDialogAnswerer : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QMessageBox *)>;

    explicit ModalDialogAnswerer(Answer answer, QObject *parent = nullptr);

    int boxesSeen() const { return seen.size(); }
    const QList<SeenMessageBox> &boxes() const { return seen; }

    static Answer pressKey(Qt::Key key);
    static Answer clickButton(const QString &text);
    static Answer closeWindow();

private:
    void poll();

    Answer answer;
    QTimer timer;
    QList<SeenMessageBox> seen;
    QPointer<QMessageBox> lastBox;
};
