// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"
#include "portlist.h"
#include "singleapplication.h"
#include "trafficlog.h"

#include <QCommandLineParser>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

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

} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv))
        showHelpOrVersion(argc, argv);

    SingleApplication app(QStringLiteral("my_app_id"), argc, argv);
    if (app.isRunning()) {
        showAlreadyRunning();
        return 0;
    }
    // Enumerating serial ports takes longer than anything else at start-up; let it run while
    // the window is built.
    std::future<QStringList> enumeratedPorts = std::async(std::launch::async, enumeratedPortNames);
    nameTheApplication();
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/gimbal-config.png")));
    const Options options = parseOptions(app);
    const std::unique_ptr<TrafficLog> trafficLog = openTrafficLog(options.trafficLogFile);

    // The first list comes from the enumeration started above; later ones (the user opening
    // the list) enumerate anew.
    MainWindow window([&] {
        const QStringList enumerated =
            enumeratedPorts.valid() ? enumeratedPorts.get() : enumeratedPortNames();
        return portChoices(options.portNames, enumerated);
    });
    window.setTrafficLog(trafficLog.get());
    window.show();
    return app.exec();
}
