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

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Configures a two-axis brushless gimbal controller over a serial port."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QCoreApplication::translate("main", "List NAME first among the ports (repeatable); a "
                                            "device path such as /dev/pts/3 is accepted."),
        QStringLiteral("NAME"));
    const QCommandLineOption logTraffic(
        QStringLiteral("log-traffic"),
        QCoreApplication::translate("main", "Record every byte sent and received in FILE."),
        QStringLiteral("FILE"));
    parser.addOption(port);
    parser.addOption(logTraffic);
    parser.process(app);
    return {parser.values(port), parser.value(logTraffic)};
}

} // namespace

int main(int argc, char *argv[])
{
    SingleApplication app(QStringLiteral("my_app_id"), argc, argv);
    // Enumerating serial ports takes longer than anything else at start-up; let it run while
    // the window is built.
    std::future<QStringList> enumeratedPorts = std::async(std::launch::async, enumeratedPortNames);
    QCoreApplication::setApplicationName(QStringLiteral("gimbal-config"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GIMBAL_VERSION));
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/gimbal-config.png")));
    const Options options = parseOptions(app);

    if (app.isRunning()) {
        showAlreadyRunning();
        return 0;
    }

    std::unique_ptr<TrafficLog> trafficLog;
    if (!options.trafficLogFile.isEmpty()) {
        trafficLog = std::make_unique<TrafficLog>(options.trafficLogFile);
        if (!trafficLog->open()) {
            std::fprintf(stderr, "gimbal-config: cannot write the traffic log %s: %s\n",
                         qPrintable(options.trafficLogFile), qPrintable(trafficLog->errorString()));
            return 2;
        }
    }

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
