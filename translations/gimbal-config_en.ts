<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ControllerFinder</name>
    <message numerus="yes">
        <source>no answer within %n s</source>
        <translation>
            <numerusform>no answer within %n s</numerusform>
            <numerusform>no answer within %n s</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EditHistory</name>
    <message numerus="yes">
        <source>Undo apply (%n values)</source>
        <translation>
            <numerusform>Undo apply (%n value)</numerusform>
            <numerusform>Undo apply (%n values)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Redo apply (%n values)</source>
        <translation>
            <numerusform>Redo apply (%n value)</numerusform>
            <numerusform>Redo apply (%n values)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Undo revert to flash (%n values)</source>
        <translation>
            <numerusform>Undo revert to flash (%n value)</numerusform>
            <numerusform>Undo revert to flash (%n values)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Redo revert to flash (%n values)</source>
        <translation>
            <numerusform>Redo revert to flash (%n value)</numerusform>
            <numerusform>Redo revert to flash (%n values)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message numerus="yes">
        <source>Entry files that could not be read and are not shown: %n.</source>
        <translation>
            <numerusform>Entry files that could not be read and are not shown: %n.</numerusform>
            <numerusform>Entry files that could not be read and are not shown: %n.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistoryStore</name>
    <message numerus="yes">
        <source>The history holds %Ln entries but keeps only the newest %L1: the oldest go when the next entry is added.</source>
        <translation>
            <numerusform>The history holds %Ln entry but keeps only the newest %L1: the oldest go when the next entry is added.</numerusform>
            <numerusform>The history holds %Ln entries but keeps only the newest %L1: the oldest go when the next entry is added.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>The controller did not answer %n requests for its parameters. Check that this is the controller&apos;s port, that the board is powered, and that no other program is talking to it; then Disconnect and Connect again.</source>
        <translation>
            <numerusform>The controller did not answer %n request for its parameters. Check that this is the controller&apos;s port, that the board is powered, and that no other program is talking to it; then Disconnect and Connect again.</numerusform>
            <numerusform>The controller did not answer %n requests for its parameters. Check that this is the controller&apos;s port, that the board is powered, and that no other program is talking to it; then Disconnect and Connect again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Something answered %n requests for the parameters, but never with a whole, readable report. Check that the controller talks at 115200 baud, that the cable is sound, and that no other device is on this port; then Disconnect and Connect again.</source>
        <translation>
            <numerusform>Something answered %n request for the parameters, but never with a whole, readable report. Check that the controller talks at 115200 baud, that the cable is sound, and that no other device is on this port; then Disconnect and Connect again.</numerusform>
            <numerusform>Something answered %n requests for the parameters, but never with a whole, readable report. Check that the controller talks at 115200 baud, that the cable is sound, and that no other device is on this port; then Disconnect and Connect again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The controller did not say that the calibration was done within %n seconds. Keep the gimbal still and press Calibrate again; if that does not help, Disconnect, check the cable and Connect again.</source>
        <translation>
            <numerusform>The controller did not say that the calibration was done within %n second. Keep the gimbal still and press Calibrate again; if that does not help, Disconnect, check the cable and Connect again.</numerusform>
            <numerusform>The controller did not say that the calibration was done within %n seconds. Keep the gimbal still and press Calibrate again; if that does not help, Disconnect, check the cable and Connect again.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Waiting for the controller&apos;s earlier answers (%n)…</source>
        <translation>
            <numerusform>Waiting for the controller&apos;s earlier answer (%n)…</numerusform>
            <numerusform>Waiting for the controller&apos;s earlier answers (%n)…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TimelineDialog</name>
    <message numerus="yes">
        <source>%1 (connected, %n entries)</source>
        <translation>
            <numerusform>%1 (connected, %n entry)</numerusform>
            <numerusform>%1 (connected, %n entries)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n entries)</source>
        <translation>
            <numerusform>%1 (%n entry)</numerusform>
            <numerusform>%1 (%n entries)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries from %1 to %2.</source>
        <translation>
            <numerusform>%n entry from %1 to %2.</numerusform>
            <numerusform>%n entries from %1 to %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Entry files that could not be read and are not shown: %n.</source>
        <translation>
            <numerusform>Entry files that could not be read and are not shown: %n.</numerusform>
            <numerusform>Entry files that could not be read and are not shown: %n.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TimelinePlot</name>
    <message numerus="yes">
        <source>%n points</source>
        <translation>
            <numerusform>%n point</numerusform>
            <numerusform>%n points</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n history entries and the value the board holds now</source>
        <translation>
            <numerusform>%n history entry and the value the board holds now</numerusform>
            <numerusform>%n history entries and the value the board holds now</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n points, each a history entry.</source>
        <translation>
            <numerusform>%n point, a history entry.</numerusform>
            <numerusform>%n points, each a history entry.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n written to flash.</source>
        <translation>
            <numerusform>%n written to flash.</numerusform>
            <numerusform>%n written to flash.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n outside the box&apos;s range.</source>
        <translation>
            <numerusform>%n outside the box&apos;s range.</numerusform>
            <numerusform>%n outside the box&apos;s range.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a note.</source>
        <translation>
            <numerusform>%n with a note.</numerusform>
            <numerusform>%n with a note.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n far from the others, drawn at the edge with its value: %1.</source>
        <translation>
            <numerusform>%n far from the others, drawn at the edge with its value: %1.</numerusform>
            <numerusform>%n far from the others, drawn at the edge with their values: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a note: %1.</source>
        <translation>
            <numerusform>%n with a note: %1.</numerusform>
            <numerusform>%n with a note: %1.</numerusform>
        </translation>
    </message>
</context>
</TS>
