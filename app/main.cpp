// SPDX-License-Identifier: GPL-3.0-or-later
#include "afterfirstpicture.h"
#include "mainwindow.h"
#include "pluginfolder.h"
#include "portlist.h"
#include "portreleaseatexit.h"
#include "processend.h"
#include "readabletooltips.h"
#include "singleapplication.h"
#include "terminationwatch.h"
#include "trafficlog.h"
#include "unusedmemory.h"
#include "windowtranslation.h"

#include <QCommandLineParser>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <future>
#include <memory>

namespace {

void showAlreadyRunning()
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("main", "重复打开"),
                    QCoreApplication::translate("main", "有一个程序正在运行!"),
                    QMessageBox::NoButton);
    QPushButton *ok =
        box.addButton(QCoreApplication::translate("main", "确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

struct Options
{
    QStringList portNames;
    QString trafficLogFile;
};

struct OptionSet
{
    QCommandLineOption port{
        QStringLiteral("port"),
        QCoreApplication::translate("main", "List NAME first among the ports (repeatable); a "
                                            "device path such as /dev/pts/3 is accepted."),
        QStringLiteral("NAME")};
    QCommandLineOption logTraffic{
        QStringLiteral("log-traffic"),
        QCoreApplication::translate("main", "Record every byte sent and received in FILE."),
        QStringLiteral("FILE")};
};

void describeOptions(QCommandLineParser &parser, const OptionSet &options)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Configures a two-axis brushless gimbal controller over a serial port."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.port);
    parser.addOption(options.logTraffic);
}

void nameTheApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("gimbal-config"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GIMBAL_VERSION));
}

// Every size the icon is drawn in, so a high-density screen gets a sharp one; each is read only
// when a size is asked for.
QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/gimbal-config-%1.png").arg(size), QSize(size, size));
    return icon;
}

// --help and --version print and end at once, before anything needs a display.
bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (argument == option)
                return true;
        }
    }
    return false;
}

[[noreturn]] void showHelpOrVersion(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    nameTheApplication();
    QCommandLineParser parser;
    const OptionSet options;
    describeOptions(parser, options);
    parser.parse(core.arguments()); // anything else on the line does not matter now
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    parser.showHelp(0);
}

// A launcher may pass anything: what cannot be understood is reported and left out.
Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    const OptionSet options;
    describeOptions(parser, options);
    if (!parser.parse(app.arguments()))
        std::fprintf(stderr, "gimbal-config: %s; ignored\n", qPrintable(parser.errorText()));
    for (const QString &stray : parser.positionalArguments())
        std::fprintf(stderr, "gimbal-config: unexpected argument '%s' ignored\n",
                     qPrintable(stray));
    return {parser.values(options.port), parser.value(options.logTraffic)};
}

std::unique_ptr<TrafficLog> openTrafficLog(const QString &fileName)
{
    if (fileName.isEmpty())
        return nullptr;
    auto log = std::make_unique<TrafficLog>(fileName);
    if (log->open())
        return log;
    std::fprintf(stderr,
                 "gimbal-config: cannot write the traffic log %s: %s; starting without it\n",
                 qPrintable(fileName), qPrintable(log->errorString()));
    return nullptr;
}

// Everything the window needs lives in here, so that all of it is closed when this returns.
int runWindow(int &argc, char *argv[])
{
    SingleApplication app(QStringLiteral("my_app_id"), argc, argv);
    // Ended from outside, the window closes as Exit closes it, without the question, and the
    // port and its lock file go with it; likewise when the display goes away.
    TerminationWatch terminationWatch;
    QObject::connect(&terminationWatch, &TerminationWatch::terminationRequested, &app,
                     [](int signalNumber) { QCoreApplication::exit(128 + signalNumber); });
    if (app.isRunning()) {
        showAlreadyRunning();
        return 0;
    }
    nameTheApplication();
    QCoreApplication::addLibraryPath(pluginFolder());
    // Wayland compositors find the icon and name through the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.gimbalconfig.GimbalConfig"));
    const Options options = parseOptions(app);
    const std::unique_ptr<TrafficLog> trafficLog = openTrafficLog(options.trafficLogFile);
    WindowTranslation::install();
    ReadableToolTips::install();

    const QStringList givenPorts = options.portNames;
    MainWindow window([givenPorts] { return portChoices(givenPorts, describedPorts()); },
                      portChoices(givenPorts, QList<PortDescription>()));
    window.setTrafficLog(trafficLog.get());
    releasePortsAtExit(&window);
    window.show();
    // Reading the system's ports takes longer than building the window; the ports join the
    // list once the window is on the screen. (Declared after the window, so the reading has
    // ended before the window goes.)
    std::future<void> enumeration;
    const AfterFirstPicture later(window.windowHandle(), [&window, &enumeration, givenPorts] {
        enumeration = std::async(std::launch::async, [&window, givenPorts] {
            const QList<PortDescription> ports = portChoices(givenPorts, describedPorts());
            QMetaObject::invokeMethod(
                &window,
                [&window, ports] {
                    window.offerPorts(ports);
                    // Start-up is over: what it freed goes back to the system.
                    UnusedMemory::release();
                },
                Qt::QueuedConnection);
        });
        QApplication::setWindowIcon(applicationIcon());
    });
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv))
        showHelpOrVersion(argc, argv);
    return ProcessEnd::afterCleanUp(runWindow(argc, argv));
}
