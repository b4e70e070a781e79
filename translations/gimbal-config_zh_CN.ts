<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CompareDialog</name>
    <message>
        <source>Compare with %1</source>
        <translation>与 %1 比较</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>控制器</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>差值</translation>
    </message>
    <message>
        <source>Now held</source>
        <translation>应用后的值</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Write the values the controller holds into its flash</source>
        <translation>把控制器当前使用的数值写入闪存</translation>
    </message>
    <message>
        <source>outside the range, %1</source>
        <translation>超出范围（%1）</translation>
    </message>
    <message>
        <source>The window&apos;s box cannot hold this value, so it cannot be applied from here.</source>
        <translation>这个数值超出了窗口中输入框的范围，无法在这里应用。</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Not connected: connect to the controller to apply values</source>
        <translation>未连接：连接控制器后才能应用数值</translation>
    </message>
    <message>
        <source>Already applied</source>
        <translation>已应用</translation>
    </message>
    <message>
        <source>No value is ticked</source>
        <translation>未勾选任何数值</translation>
    </message>
    <message>
        <source>Send the ticked values to the controller (not to its flash)</source>
        <translation>把勾选的数值发送给控制器（不写入闪存）</translation>
    </message>
    <message>
        <source>The values are the same.</source>
        <translation>数值完全相同。</translation>
    </message>
    <message>
        <source>Values that differ: %1.</source>
        <translation>有 %1 个数值不同。</translation>
    </message>
    <message>
        <source>Outside the window&apos;s ranges, not applied from here: %1.</source>
        <translation>以下数值超出窗口输入框的范围，无法在这里应用：%1。</translation>
    </message>
    <message>
        <source>Not connected: compared with the values in the window.</source>
        <translation>未连接，因此与窗口中的数值比较。</translation>
    </message>
    <message>
        <source>Applying: %1…</source>
        <translation>正在应用：%1…</translation>
    </message>
    <message>
        <source>%1 (not taken)</source>
        <translation>%1（未生效）</translation>
    </message>
    <message>
        <source>The controller now holds every applied value.</source>
        <translation>控制器现在使用的是所有应用的数值。</translation>
    </message>
    <message>
        <source>The controller did not take: %1.</source>
        <translation>控制器未接受以下数值：%1。</translation>
    </message>
    <message>
        <source>They are not in its flash until you write them.</source>
        <translation>在写入之前，这些数值还不在闪存中。</translation>
    </message>
    <message>
        <source>The connection was lost before any value was sent.</source>
        <translation>还没发送任何数值，连接就断开了。</translation>
    </message>
    <message>
        <source>The connection was lost while applying. Sent before that: %1.</source>
        <translation>应用过程中连接断开。断开前已发送：%1。</translation>
    </message>
    <message>
        <source>%1 (sent %2, holds %3)</source>
        <translation>%1（发送 %2，实际为 %3）</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>one sentence after another</comment>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>The controller did not answer after the values were sent: %1.</source>
        <translation>值已发送，但控制器没有应答：%1。</translation>
    </message>
    <message>
        <source>Apply again, or Write once it answers.</source>
        <translation>请再次应用，或在控制器应答后写入。</translation>
    </message>
</context>
<context>
    <name>Controller</name>
    <message>
        <source>the controller did not answer with its values</source>
        <translation>控制器没有应答参数数据</translation>
    </message>
    <message>
        <source>the connection ended before the controller answered</source>
        <translation>控制器应答之前连接已断开</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>the first read of the connection is under way</source>
        <translation>本次连接的首次读取正在进行</translation>
    </message>
    <message>
        <source>the controller&apos;s values have not been read yet</source>
        <translation>尚未读取控制器的参数数据</translation>
    </message>
    <message>
        <source>the port refused the bytes</source>
        <translation>串口拒绝了数据</translation>
    </message>
    <message>
        <source>the controller has not answered yet</source>
        <translation>控制器尚未应答</translation>
    </message>
    <message>
        <source>the first read of the connection is not due yet</source>
        <translation>本次连接的首次读取尚未开始</translation>
    </message>
</context>
<context>
    <name>ControllerFinder</name>
    <message>
        <source>built-in serial port, not a USB adapter: not tried</source>
        <translation>内置串口，不是 USB 转串口适配器：未尝试</translation>
    </message>
    <message>
        <source>in use by another program: %1; not tried</source>
        <translation>正被其他程序占用：%1；未尝试</translation>
    </message>
    <message>
        <source>answered with no readable report (another device, or another baud rate?)</source>
        <translation>有应答，但读不出参数数据（是其他设备，还是波特率不对？）</translation>
    </message>
    <message>
        <source>answered with a damaged report</source>
        <translation>应答的参数数据已损坏</translation>
    </message>
    <message>
        <source>the device went away while it was tried</source>
        <translation>尝试期间设备断开了</translation>
    </message>
    <message numerus="yes">
        <source>no answer within %n s</source>
        <translation>
            <numerusform>%n 秒内无应答</numerusform>
        </translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
</context>
<context>
    <name>ControllerSession</name>
    <message>
        <source>the controller&apos;s report is corrupted</source>
        <translation>控制器的参数数据已损坏</translation>
    </message>
    <message>
        <source>the controller did not finish the calibration</source>
        <translation>控制器没有完成校准</translation>
    </message>
    <message>
        <source>the controller sent no parameters</source>
        <translation>控制器没有发送参数</translation>
    </message>
    <message>
        <source>after reopening the port the controller holds other values than were written</source>
        <translation>重新打开串口后，控制器中的数值与写入的不同</translation>
    </message>
    <message>
        <source>the device went away</source>
        <translation>设备已断开</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>已中断</translation>
    </message>
</context>
<context>
    <name>EditHistory</name>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>撤销 %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>重做 %1</translation>
    </message>
    <message>
        <source>Undo apply: %1</source>
        <translation>撤销应用：%1</translation>
    </message>
    <message>
        <source>Redo apply: %1</source>
        <translation>重做应用：%1</translation>
    </message>
    <message numerus="yes">
        <source>Undo apply (%n values)</source>
        <translation>
            <numerusform>撤销应用（%n 个数值）</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Redo apply (%n values)</source>
        <translation>
            <numerusform>重做应用（%n 个数值）</numerusform>
        </translation>
    </message>
    <message>
        <source>Undo revert to flash: %1</source>
        <translation>撤销恢复为闪存中的值：%1</translation>
    </message>
    <message>
        <source>Redo revert to flash: %1</source>
        <translation>重做恢复为闪存中的值：%1</translation>
    </message>
    <message numerus="yes">
        <source>Undo revert to flash (%n values)</source>
        <translation>
            <numerusform>撤销恢复为闪存中的值（%n 个数值）</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Redo revert to flash (%n values)</source>
        <translation>
            <numerusform>重做恢复为闪存中的值（%n 个数值）</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FindControllerDialog</name>
    <message>
        <source>Find the controller</source>
        <translation>查找控制器</translation>
    </message>
    <message>
        <source>Looking for the controller…</source>
        <translation>正在查找控制器…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Trying %1 (%2 of %3)…</source>
        <translation>正在尝试 %1（第 %2 个，共 %3 个）…</translation>
    </message>
</context>
<context>
    <name>FlashState</name>
    <message>
        <source>Not written to flash yet; flash holds %1</source>
        <translation>尚未写入闪存，闪存中的值为 %1</translation>
    </message>
    <message>
        <source>Not written to flash:
%1</source>
        <translation>未写入闪存：
%1</translation>
    </message>
    <message>
        <source>Not known to be in flash</source>
        <translation>不确定是否已写入闪存</translation>
    </message>
    <message>
        <source>%1 %2, not known to be in flash</source>
        <translation>%1 %2，不确定是否已写入闪存</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>No entries yet: each read-back that differs from the one before adds one.</source>
        <translation>还没有记录：每次读回的数值与上一次不同时，就会添加一条记录。</translation>
    </message>
    <message>
        <source>Compare…</source>
        <translation>比较…</translation>
    </message>
    <message>
        <source>Compare this entry with the controller, to restore it</source>
        <translation>将这条记录与控制器比较，以便恢复</translation>
    </message>
    <message>
        <source>Save as profile…</source>
        <translation>另存为配置文件…</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message numerus="yes">
        <source>Entry files that could not be read and are not shown: %n.</source>
        <translation>
            <numerusform>有 %n 个记录文件无法读取，未显示。</numerusform>
        </translation>
    </message>
    <message>
        <source>Note…</source>
        <translation>备注…</translation>
    </message>
    <message>
        <source>Write a short note on this entry</source>
        <translation>为这条记录写一条简短的备注</translation>
    </message>
    <message>
        <source>Timeline…</source>
        <translation>时间线…</translation>
    </message>
    <message>
        <source>How each value of a board changed, as plots</source>
        <translation>以曲线图显示控制板每个数值的变化</translation>
    </message>
</context>
<context>
    <name>HistoryEntry</name>
    <message>
        <source>read back</source>
        <translation>读回</translation>
    </message>
    <message>
        <source>before apply</source>
        <translation>应用前</translation>
    </message>
    <message>
        <source>before load</source>
        <translation>载入前</translation>
    </message>
    <message>
        <source>read by gimbal-cli</source>
        <translation>由 gimbal-cli 读取</translation>
    </message>
    <message>
        <source>not JSON</source>
        <translation>不是 JSON</translation>
    </message>
    <message>
        <source>not a history entry of this version</source>
        <translation>不是此版本的历史记录</translation>
    </message>
    <message>
        <source>its time, port or origin is missing</source>
        <translation>缺少时间、串口或来源</translation>
    </message>
    <message>
        <source>it does not hold the fifteen parameters</source>
        <translation>未包含全部十五个参数</translation>
    </message>
    <message>
        <source>%1 is missing or not a whole number</source>
        <translation>%1 缺失或不是整数</translation>
    </message>
    <message>
        <source>%1 %2 is out of range (%3 to %4)</source>
        <translation>%1 %2 超出范围（%3 至 %4）</translation>
    </message>
    <message>
        <source>its port %1 is no serial port</source>
        <translation>其中的 %1 不是串口</translation>
    </message>
    <message>
        <source>written to flash</source>
        <translation>写入闪存</translation>
    </message>
    <message>
        <source>its note is not text</source>
        <translation>其备注不是文本</translation>
    </message>
    <message>
        <source>a note has at most %1 characters; this one has %2</source>
        <translation>备注最多 %1 个字符，这条有 %2 个</translation>
    </message>
    <message>
        <source>a note is one line of plain text, without U+%1</source>
        <translation>备注只能是一行纯文本，不能含有 U+%1</translation>
    </message>
</context>
<context>
    <name>HistoryStore</name>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>too large</source>
        <translation>文件过大</translation>
    </message>
    <message>
        <source>Skipped %1: %2</source>
        <translation>已跳过 %1：%2</translation>
    </message>
    <message>
        <source>the history folder %1 is not a folder</source>
        <translation>历史记录文件夹 %1 不是文件夹</translation>
    </message>
    <message>
        <source>cannot make the history folder %1</source>
        <translation>无法创建历史记录文件夹 %1</translation>
    </message>
    <message>
        <source>cannot write to the history: %1</source>
        <translation>无法写入历史记录：%1</translation>
    </message>
    <message>
        <source>cannot write to the history: no free name for an entry made at %1</source>
        <translation>无法写入历史记录：%1 的记录找不到可用的文件名</translation>
    </message>
    <message>
        <source>%1 is no entry&apos;s name</source>
        <translation>%1 不是记录的名称</translation>
    </message>
    <message>
        <source>the history has no entry %1</source>
        <translation>历史记录中没有记录 %1</translation>
    </message>
    <message>
        <source>cannot write the note of %1: %2</source>
        <translation>无法写入 %1 的备注：%2</translation>
    </message>
    <message>
        <source>The history keeps only the newest %L1 entries: each new entry removes the oldest.</source>
        <translation>历史记录只保留最新的 %L1 条：每新增一条记录，就删除最旧的一条。</translation>
    </message>
    <message numerus="yes">
        <source>The history holds %Ln entries but keeps only the newest %L1: the oldest go when the next entry is added.</source>
        <translation>
            <numerusform>历史记录中有 %Ln 条，但只保留最新的 %L1 条：下次新增记录时，较旧的记录将被删除。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistoryTableModel</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>How</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Changes</source>
        <translation>改动</translation>
    </message>
    <message>
        <source>first entry for this port</source>
        <translation>此串口的第一条记录</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>无改动</translation>
    </message>
    <message>
        <source>%1 (dated in the future)</source>
        <translation>%1（日期在将来）</translation>
    </message>
    <message>
        <source>unusable, nothing of it is sent: %1</source>
        <translation>不可用，其中的数值都不会发送：%1</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>备注</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>PID Settings</source>
        <translation>PID 设置</translation>
    </message>
    <message>
        <source>Roll</source>
        <translation>横滚</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>俯仰</translation>
    </message>
    <message>
        <source>  P</source>
        <translation>  P</translation>
    </message>
    <message>
        <source>   I</source>
        <translation>   I</translation>
    </message>
    <message>
        <source>  D</source>
        <translation>  D</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>电机功率</translation>
    </message>
    <message>
        <source>RC Settings</source>
        <translation>遥控设置</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>COM1</source>
        <translation>COM1</translation>
    </message>
    <message>
        <source>COM2</source>
        <translation>COM2</translation>
    </message>
    <message>
        <source>COM3</source>
        <translation>COM3</translation>
    </message>
    <message>
        <source>COM4</source>
        <translation>COM4</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>校准</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Roll Custom Angle</source>
        <translation>横滚角度偏移</translation>
    </message>
    <message>
        <source>Pitch Custom Angle</source>
        <translation>俯仰角度偏移</translation>
    </message>
    <message>
        <source>Gyroscope weights</source>
        <translation>陀螺仪权重</translation>
    </message>
    <message>
        <source>GUI-1.4</source>
        <translation>GUI-1.4</translation>
    </message>
    <message>
        <source>From %1 to %2. %3</source>
        <translation>范围 %1 至 %2。%3</translation>
    </message>
    <message>
        <source>Not connected !</source>
        <translation>未连接！</translation>
    </message>
    <message>
        <source>GUI Closed</source>
        <translation>关闭程序</translation>
    </message>
    <message>
        <source>Please make sure the parameter has been written into the flash, exit the program now?</source>
        <translation>请确认参数已写入闪存。确定现在退出程序吗？</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Can&apos;t open the specified serial port, please check whether it is occupied!</source>
        <translation>无法打开所选串口，请检查它是否被其他程序占用！</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Connecting……</source>
        <translation>正在连接……</translation>
    </message>
    <message>
        <source>Connected was closed!</source>
        <translation>连接已断开！</translation>
    </message>
    <message>
        <source>The serial device went away (unplugged?).</source>
        <translation>串口设备已断开（适配器被拔掉了？）。</translation>
    </message>
    <message>
        <source>Write the data successfully!</source>
        <translation>数据写入成功！</translation>
    </message>
    <message>
        <source>Calibrating……Please keep still！</source>
        <translation>正在校准……请保持云台静止！</translation>
    </message>
    <message>
        <source>No answer: wrong port, board off, or port in use?</source>
        <translation>无应答：串口选错、控制板未上电，还是串口被占用？</translation>
    </message>
    <message>
        <source>Calibrated successful!</source>
        <translation>校准成功！</translation>
    </message>
    <message>
        <source>Connected successful!</source>
        <translation>连接成功！</translation>
    </message>
    <message>
        <source>Read the data successfully!</source>
        <translation>数据读取成功！</translation>
    </message>
    <message>
        <source>Pitch P</source>
        <translation>俯仰 P</translation>
    </message>
    <message>
        <source>Pitch I</source>
        <translation>俯仰 I</translation>
    </message>
    <message>
        <source>Pitch D</source>
        <translation>俯仰 D</translation>
    </message>
    <message>
        <source>Roll P</source>
        <translation>横滚 P</translation>
    </message>
    <message>
        <source>Roll I</source>
        <translation>横滚 I</translation>
    </message>
    <message>
        <source>Roll D</source>
        <translation>横滚 D</translation>
    </message>
    <message>
        <source>Pitch power</source>
        <translation>俯仰电机功率</translation>
    </message>
    <message>
        <source>Roll power</source>
        <translation>横滚电机功率</translation>
    </message>
    <message>
        <source>Pitch RC min</source>
        <translation>俯仰遥控最小值</translation>
    </message>
    <message>
        <source>Pitch RC max</source>
        <translation>俯仰遥控最大值</translation>
    </message>
    <message>
        <source>Roll RC min</source>
        <translation>横滚遥控最小值</translation>
    </message>
    <message>
        <source>Roll RC max</source>
        <translation>横滚遥控最大值</translation>
    </message>
    <message>
        <source>Roll custom angle</source>
        <translation>横滚角度偏移</translation>
    </message>
    <message>
        <source>Pitch custom angle</source>
        <translation>俯仰角度偏移</translation>
    </message>
    <message>
        <source>Gyroscope weight</source>
        <translation>陀螺仪权重</translation>
    </message>
    <message>
        <source>Write failed: the port refused the data!</source>
        <translation>写入失败：串口拒绝了数据！</translation>
    </message>
    <message>
        <source>The system did not take the bytes for the controller, so nothing was written to flash. Disconnect, check the cable and Connect again.</source>
        <translation>系统未能把数据发往控制器，因此没有写入闪存。请断开，检查数据线，然后重新连接。</translation>
    </message>
    <message>
        <source>Garbled answers: baud rate, cable, or another device on the port?</source>
        <translation>应答是乱码：波特率不对、数据线有问题，还是串口上接了其他设备？</translation>
    </message>
    <message>
        <source>The history is not kept: %1</source>
        <translation>无法记录历史：%1</translation>
    </message>
    <message>
        <source>Save settings to a file</source>
        <translation>将设置保存到文件</translation>
    </message>
    <message>
        <source>Profiles (*.json);;All files (*)</source>
        <translation>配置文件 (*.json);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>已保存到 %1</translation>
    </message>
    <message>
        <source>The settings were not saved to %1: %2. A file already there is unchanged.</source>
        <translation>设置未能保存到 %1：%2。原有文件保持不变。</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>未保存</translation>
    </message>
    <message>
        <source>Load settings from a file</source>
        <translation>从文件载入设置</translation>
    </message>
    <message>
        <source>Not opened</source>
        <translation>未打开</translation>
    </message>
    <message>
        <source>%1 was not opened: the controller&apos;s values are still being read. Open it again once the window shows them; nothing was sent.</source>
        <translation>未打开 %1：仍在读取控制器的数值。请等窗口显示数值后再打开；没有发送任何数据。</translation>
    </message>
    <message>
        <source>Not a profile</source>
        <translation>不是配置文件</translation>
    </message>
    <message>
        <source>%1 is not a settings file of this program: %2. Nothing was sent.</source>
        <translation>%1 不是本程序的设置文件：%2。没有发送任何数据。</translation>
    </message>
    <message>
        <source>Save the entry as a profile</source>
        <translation>将记录另存为配置文件</translation>
    </message>
    <message>
        <source>Find the controller…</source>
        <translation>查找控制器…</translation>
    </message>
    <message>
        <source>Try each free USB serial adapter for the controller. Opening a port resets many devices, so this runs only when you ask.</source>
        <translation>逐个尝试空闲的 USB 转串口适配器，查找控制器。打开串口会使许多设备复位，因此只在你要求时才运行。</translation>
    </message>
    <message>
        <source>Disconnect first: the controller&apos;s port is open.</source>
        <translation>请先断开：控制器的串口已打开。</translation>
    </message>
    <message>
        <source>The controller answered on %1.</source>
        <translation>控制器在 %1 上有应答。</translation>
    </message>
    <message>
        <source>Finding the controller was cancelled.</source>
        <translation>已取消查找控制器。</translation>
    </message>
    <message>
        <source>No controller answered on the ports tried.</source>
        <translation>尝试过的串口上都没有控制器应答。</translation>
    </message>
    <message>
        <source>Not restored, the port refused the data: %1</source>
        <translation>未恢复，串口拒绝了数据：%1</translation>
    </message>
    <message numerus="yes">
        <source>The controller did not answer %n requests for its parameters. Check that this is the controller&apos;s port, that the board is powered, and that no other program is talking to it; then Disconnect and Connect again.</source>
        <translation>
            <numerusform>控制器对 %n 次参数请求都没有应答。请检查：这是否是控制器的串口、控制板是否已上电、是否有其他程序正在使用该串口；然后断开，再重新连接。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Something answered %n requests for the parameters, but never with a whole, readable report. Check that the controller talks at 115200 baud, that the cable is sound, and that no other device is on this port; then Disconnect and Connect again.</source>
        <translation>
            <numerusform>有设备应答了 %n 次参数请求，但始终没有给出完整、可读的参数数据。请检查：控制器的波特率是否为 115200、数据线是否完好、该串口上是否接了其他设备；然后断开，再重新连接。</numerusform>
        </translation>
    </message>
    <message>
        <source>No timeline</source>
        <translation>无法打开时间线</translation>
    </message>
    <message>
        <source>Note not kept</source>
        <translation>备注未保存</translation>
    </message>
    <message>
        <source>The note was not kept: %1</source>
        <translation>备注未保存：%1</translation>
    </message>
    <message>
        <source>The timeline&apos;s library %1 could not be loaded: %2</source>
        <translation>无法加载时间线的库 %1：%2</translation>
    </message>
    <message>
        <source>No answer: the controller did not send its values.</source>
        <translation>无应答：控制器没有发送参数数据。</translation>
    </message>
    <message>
        <source>The calibration did not finish: keep still, Calibrate again</source>
        <translation>校准没有完成：请保持云台静止，再次校准</translation>
    </message>
    <message numerus="yes">
        <source>The controller did not say that the calibration was done within %n seconds. Keep the gimbal still and press Calibrate again; if that does not help, Disconnect, check the cable and Connect again.</source>
        <translation>
            <numerusform>控制器没有在 %n 秒内表示校准已完成。请保持云台静止，再次按“校准”；如果仍然不行，请断开，检查数据线，然后重新连接。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Waiting for the controller&apos;s earlier answers (%n)…</source>
        <translation>
            <numerusform>正在等待控制器先前的应答（%n）…</numerusform>
        </translation>
    </message>
    <message>
        <source>Saving: the window asks about closing once the controller&apos;s values are in the file</source>
        <translation>正在保存：控制器的参数数据写入文件后，窗口再询问是否关闭</translation>
    </message>
    <message>
        <source>Write not confirmed: the controller did not answer after it</source>
        <translation>写入未确认：写入后控制器没有应答</translation>
    </message>
    <message>
        <source>The write to flash was sent, but the controller sent no values afterwards, so it may not have stored them. Press Read, and Write again once it answers.</source>
        <translation>写入闪存的命令已发送，但之后控制器没有发送参数数据，可能没有保存。请按“读取”，待其应答后再次写入。</translation>
    </message>
    <message>
        <source>This copy of Gimbal Config came without its timeline. Install Gimbal Config again from its Debian package or its Windows installer, which bring the timeline; a copy built from the source code has it once Qt Charts is installed (on Debian, the qt6-charts-dev package) before the build.</source>
        <translation>这份 Gimbal Config 没有带时间线。请用它的 Debian 软件包或 Windows 安装程序重新安装 Gimbal Config，它们都带有时间线；从源代码构建的程序，需要在构建之前安装 Qt Charts（在 Debian 上是 qt6-charts-dev 软件包），才会有时间线。</translation>
    </message>
    <message>
        <source>Sent, not confirmed by the controller</source>
        <translation>已发送，控制器尚未确认</translation>
    </message>
</context>
<context>
    <name>NoteDialog</name>
    <message>
        <source>Note</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>&amp;Note on the entry of %1 (%2):</source>
        <translation>%1 的记录（%2）的备注(&amp;N)：</translation>
    </message>
    <message>
        <source>smooth, buzzes at D 12, new camera…</source>
        <translation>平稳、D 为 12 时电机嗡嗡响、换了新相机…</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>ParameterHelp</name>
    <message>
        <source>Tuning: raise P until the axis starts to oscillate, then back it off a little.</source>
        <translation>调参：逐渐加大 P，直到该轴开始振荡，再稍微调小一些。</translation>
    </message>
    <message>
        <source>Tuning: I corrects slow drift away from the held angle; too much makes the camera sway slowly.</source>
        <translation>调参：I 用于修正相机慢慢偏离所保持角度的漂移；过大会使相机来回缓慢摆动。</translation>
    </message>
    <message>
        <source>Tuning: D damps oscillation; too much makes the motor buzz or vibrate.</source>
        <translation>调参：D 提供阻尼，抑制振荡；过大会使电机发出嗡嗡声或抖动。</translation>
    </message>
    <message>
        <source>Tuning: use the least power that holds the camera steady; too much heats the motors.</source>
        <translation>调参：用能让相机保持稳定的最小电机功率；电机功率过大会使电机发热。</translation>
    </message>
    <message>
        <source>Tuning: min and max set how far the stick can turn the camera; a narrower range gives finer control.</source>
        <translation>调参：最小值和最大值决定摇杆能把相机转多大角度；范围越窄，控制越精细。</translation>
    </message>
    <message>
        <source>Tuning: use it to level a camera that sits slightly tilted on its mount.</source>
        <translation>调参：相机在云台上装得略有倾斜时，可以用它把相机调平。</translation>
    </message>
    <message>
        <source>Tuning: higher values ride out a vehicle&apos;s accelerations better but correct drift more slowly; lower values correct drift sooner but let accelerations tilt the camera.</source>
        <translation>调参：数值越大，越不容易受载具加减速的影响，但修正漂移越慢；数值越小，修正漂移越快，但加减速会使相机倾斜。</translation>
    </message>
    <message>
        <source>How strongly the pitch motor pushes the camera back when it tips away from the pitch angle it holds (proportional gain).</source>
        <translation>相机偏离所保持的俯仰角度时，俯仰电机把它推回的力度（比例增益）。</translation>
    </message>
    <message>
        <source>Corrects a pitch error that lasts, such as a camera that slowly droops (integral gain).</source>
        <translation>修正持续存在的俯仰误差，例如相机慢慢下垂（积分增益）。</translation>
    </message>
    <message>
        <source>Brakes the pitch motor as the camera moves, so that it does not overshoot (derivative gain).</source>
        <translation>相机转动时对俯仰电机施加阻尼，防止过冲（微分增益）。</translation>
    </message>
    <message>
        <source>How strongly the roll motor pushes the camera back when it tips away from the roll angle it holds (proportional gain).</source>
        <translation>相机偏离所保持的横滚角度时，横滚电机把它推回的力度（比例增益）。</translation>
    </message>
    <message>
        <source>Corrects a roll error that lasts, such as a horizon that slowly tilts (integral gain).</source>
        <translation>修正持续存在的横滚误差，例如画面的水平线慢慢倾斜（积分增益）。</translation>
    </message>
    <message>
        <source>Brakes the roll motor as the camera moves, so that it does not overshoot (derivative gain).</source>
        <translation>相机转动时对横滚电机施加阻尼，防止过冲（微分增益）。</translation>
    </message>
    <message>
        <source>The most power the controller gives the pitch motor.</source>
        <translation>控制器给俯仰轴的最大电机功率。</translation>
    </message>
    <message>
        <source>The most power the controller gives the roll motor.</source>
        <translation>控制器给横滚轴的最大电机功率。</translation>
    </message>
    <message>
        <source>The pitch angle the camera turns to when the pitch RC input is at its lowest.</source>
        <translation>俯仰遥控输入处于最低位置时，相机转到的俯仰角度。</translation>
    </message>
    <message>
        <source>The pitch angle the camera turns to when the pitch RC input is at its highest.</source>
        <translation>俯仰遥控输入处于最高位置时，相机转到的俯仰角度。</translation>
    </message>
    <message>
        <source>The roll angle the camera turns to when the roll RC input is at its lowest.</source>
        <translation>横滚遥控输入处于最低位置时，相机转到的横滚角度。</translation>
    </message>
    <message>
        <source>The roll angle the camera turns to when the roll RC input is at its highest.</source>
        <translation>横滚遥控输入处于最高位置时，相机转到的横滚角度。</translation>
    </message>
    <message>
        <source>The roll angle the controller holds instead of level; 0 holds the horizon level.</source>
        <translation>让控制器保持在这个横滚角度，而不是水平位置；为 0 时保持水平线水平。</translation>
    </message>
    <message>
        <source>The pitch angle the controller holds instead of level; 0 points the camera straight ahead.</source>
        <translation>让控制器保持在这个俯仰角度，而不是水平位置；为 0 时相机朝向正前方。</translation>
    </message>
    <message>
        <source>How long the controller trusts the gyroscope before the accelerometer pulls the angle back to the true horizon; higher values trust the gyroscope longer.</source>
        <translation>控制器以陀螺仪为准的时长，之后由加速度计把角度拉回真实的水平；数值越大，以陀螺仪为准的时间越长。</translation>
    </message>
    <message>
        <source>Range %1 to %2 degrees, in steps of %3 degree.</source>
        <translation>范围 %1 至 %2 度，步长 %3 度。</translation>
    </message>
    <message>
        <source>Range %1 to %2, in steps of %3; %2 is full power.</source>
        <translation>范围 %1 至 %2，步长 %3；%2 为最大电机功率。</translation>
    </message>
    <message>
        <source>Range %1 to %2, in steps of %3; no unit.</source>
        <translation>范围 %1 至 %2，步长 %3；无单位。</translation>
    </message>
    <message>
        <source>Sent to the controller as %1 = the value.</source>
        <translation>发送给控制器时为 %1 = 该数值。</translation>
    </message>
    <message>
        <source>Sent to the controller as %1 = the value × %2.</source>
        <translation>发送给控制器时为 %1 = 该数值 × %2。</translation>
    </message>
</context>
<context>
    <name>PortDescription</name>
    <message>
        <source>no permission</source>
        <translation>无访问权限</translation>
    </message>
</context>
<context>
    <name>PortDiagnosis</name>
    <message>
        <source>%1 (pid %2)</source>
        <translation>%1（进程号 %2）</translation>
    </message>
    <message>
        <source>permission denied: the device belongs to the group &quot;%1&quot;. Fix: sudo usermod -aG %1 $USER, then log out and in again.</source>
        <translation>权限不足：该设备属于“%1”组。解决方法：运行 sudo usermod -aG %1 $USER，然后注销并重新登录。</translation>
    </message>
    <message>
        <source>permission denied: the device is owned by group &quot;%1&quot; with mode %2, so joining a group will not help; a udev rule or the system&apos;s administrator must grant access.</source>
        <translation>权限不足：该设备属于“%1”组，权限模式为 %2，加入该组也无济于事；需要由 udev 规则或系统管理员授予访问权限。</translation>
    </message>
    <message>
        <source>No serial port is chosen: plug the adapter in, then pick it from the list.</source>
        <translation>未选择串口：请插入 USB 转串口适配器，然后从列表中选择它。</translation>
    </message>
    <message>
        <source>The device %1 does not exist: the adapter is not plugged in, or it came back under another name.</source>
        <translation>设备 %1 不存在：适配器没有插上，或者重新插入后换了名称。</translation>
    </message>
    <message>
        <source>%1 is not a serial port: pick the adapter&apos;s port (such as /dev/ttyUSB0) from the list.</source>
        <translation>%1 不是串口：请从列表中选择适配器的串口（例如 /dev/ttyUSB0）。</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 is in use by another program: %2.</source>
        <translation>%1 正被其他程序占用：%2。</translation>
    </message>
    <message>
        <source>%1 does not exist: the adapter is not plugged in, its driver is missing (CH340 and CP210x adapters need one), or Windows gave it another COM number.</source>
        <translation>%1 不存在：适配器未插入、缺少驱动程序（CH340 和 CP210x 适配器需要安装驱动），或者 Windows 给它分配了另一个 COM 编号。</translation>
    </message>
    <message>
        <source>%1 is in use by another program (Windows says &quot;access denied&quot;): close the other program, such as a terminal or another configurator.</source>
        <translation>%1 正被其他程序占用（Windows 提示“拒绝访问”）：请关闭该程序，例如串口终端或其他调参软件。</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2.</source>
        <translation>无法打开 %1：%2。</translation>
    </message>
    <message>
        <source>a program</source>
        <translation>某个程序</translation>
    </message>
    <message>
        <source>%1 is locked by the file %2, left behind by %3 of the user %4, which no longer runs. Remove the file (as that user, or as root: sudo rm %2), then connect again.</source>
        <translation>%1 被文件 %2 锁定，该文件由用户 %4 的 %3 留下，而它已不再运行。请删除该文件（以该用户或 root 身份：sudo rm %2），然后重新连接。</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>not a parameter report</source>
        <translation>不是参数数据</translation>
    </message>
    <message>
        <source>not a JSON object (%1)</source>
        <translation>不是 JSON 对象（%1）</translation>
    </message>
    <message>
        <source>the key &apos;%1&apos; appears twice</source>
        <translation>键“%1”出现了两次</translation>
    </message>
    <message>
        <source>unknown key &apos;%1&apos;</source>
        <translation>未知的键“%1”</translation>
    </message>
    <message>
        <source>not a version %1 %2 file</source>
        <translation>不是版本 %1 的 %2 文件</translation>
    </message>
    <message>
        <source>unknown source &apos;%1&apos;</source>
        <translation>未知的来源“%1”</translation>
    </message>
    <message>
        <source>unknown parameter &apos;%1&apos;</source>
        <translation>未知的参数“%1”</translation>
    </message>
    <message>
        <source>parameter &apos;%1&apos; is missing</source>
        <translation>缺少参数“%1”</translation>
    </message>
    <message>
        <source>parameter &apos;%1&apos; is not a whole number</source>
        <translation>参数“%1”不是整数</translation>
    </message>
    <message>
        <source>parameter &apos;%1&apos; is out of range (%2 to %3)</source>
        <translation>参数“%1”超出范围（%2 至 %3）</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
</context>
<context>
    <name>ProfileFile</name>
    <message>
        <source>%1: interrupted</source>
        <translation>%1：已中断</translation>
    </message>
    <message>
        <source>no free name for %1%2.json</source>
        <translation>找不到可用的文件名：%1%2.json</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes; not a profile</source>
        <translation>%1 超过 %2 字节，不是配置文件</translation>
    </message>
    <message>
        <source>a directory</source>
        <translation>一个目录</translation>
    </message>
    <message>
        <source>a FIFO</source>
        <translation>一个 FIFO</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>一个套接字</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>一个设备</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>%1 belongs to the user %2 (uid %3), not to you; a profile is only replaced by its owner</source>
        <translation>%1 属于用户 %2（uid %3），不属于你；配置文件只能由其所有者替换</translation>
    </message>
    <message>
        <source>%1 is read-only (its permissions are %2)</source>
        <translation>%1 是只读的（权限为 %2）</translation>
    </message>
    <message>
        <source>%1 is %2; only regular files are written</source>
        <translation>%1 是%2；只会写入普通文件</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is %2; a profile must be a regular file</source>
        <translation>%1 是%2；配置文件必须是普通文件</translation>
    </message>
    <message>
        <source>%1 is not a regular file; only regular files are written</source>
        <translation>%1 不是普通文件；只会写入普通文件</translation>
    </message>
    <message>
        <source>%1 is read-only</source>
        <translation>%1 是只读的</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
</context>
<context>
    <name>RuntimeFolder</name>
    <message>
        <source>no private runtime folder: %1; going on without the files kept there</source>
        <translation>没有私有的运行时文件夹：%1；程序继续运行，但不使用其中的文件</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 是符号链接</translation>
    </message>
    <message>
        <source>%1 is no folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>%1 belongs to the user %2 (uid %3), not to you</source>
        <translation>%1 属于用户 %2（uid %3），不属于你</translation>
    </message>
    <message>
        <source>%1 has the mode %2, not 0700</source>
        <translation>%1 的权限为 %2，而不是 0700</translation>
    </message>
    <message>
        <source>the temporary folder %1 does not exist</source>
        <translation>临时文件夹 %1 不存在</translation>
    </message>
</context>
<context>
    <name>TimelineDialog</name>
    <message>
        <source>Timeline</source>
        <translation>时间线</translation>
    </message>
    <message>
        <source>&amp;Board:</source>
        <translation>控制板(&amp;B)：</translation>
    </message>
    <message>
        <source>Board</source>
        <translation>控制板</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Compare with the board…</source>
        <translation>与控制板比较…</translation>
    </message>
    <message>
        <source>Show this point&apos;s values against the board&apos;s, to apply them</source>
        <translation>将这个点的数值与控制板的数值比较，以便应用</translation>
    </message>
    <message>
        <source>Note…</source>
        <translation>备注…</translation>
    </message>
    <message>
        <source>Write a short note on this entry</source>
        <translation>为这条记录写一条简短的备注</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>数据点</translation>
    </message>
    <message>
        <source>Each point of the plots: its time, how it came, its note and every value</source>
        <translation>曲线图的每个点：时间、来源、备注和每个数值</translation>
    </message>
    <message numerus="yes">
        <source>%1 (connected, %n entries)</source>
        <translation>
            <numerusform>%1（已连接，%n 条记录）</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n entries)</source>
        <translation>
            <numerusform>%1（%n 条记录）</numerusform>
        </translation>
    </message>
    <message>
        <source>No history yet: each read-back that differs from the one before adds an entry.</source>
        <translation>还没有历史记录：每次读回的数值与上一次不同时会添加一条记录。</translation>
    </message>
    <message>
        <source>No history entries for %1 yet.</source>
        <translation>%1 还没有历史记录。</translation>
    </message>
    <message numerus="yes">
        <source>%n entries from %1 to %2.</source>
        <translation>
            <numerusform>从 %1 到 %2 共 %n 条记录。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Entry files that could not be read and are not shown: %n.</source>
        <translation>
            <numerusform>无法读取、未显示的记录文件：%n 个。</numerusform>
        </translation>
    </message>
    <message>
        <source>Roll</source>
        <translation>横滚</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>俯仰</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>电机功率</translation>
    </message>
    <message>
        <source>RC ranges</source>
        <translation>遥控范围</translation>
    </message>
    <message>
        <source>Custom angles</source>
        <translation>角度偏移</translation>
    </message>
    <message>
        <source>Gyroscope weight</source>
        <translation>陀螺仪权重</translation>
    </message>
    <message>
        <source>▮ written to flash (a number: that many Writes)   ■ outside the box&apos;s range   ▲ far from the others, with its value   ★ has a note   ○ on the board now   ◆ chosen</source>
        <translation>▮ 已写入闪存（数字：写入的次数）   ■ 超出输入框的范围   ▲ 远离其他值，标出其值   ★ 有备注   ○ 控制板当前的值   ◆ 已选中</translation>
    </message>
    <message>
        <source>The point pointed at</source>
        <translation>所指的点</translation>
    </message>
    <message>
        <source>Fit all</source>
        <translation>显示全部</translation>
    </message>
    <message>
        <source>Show the whole timeline (Ctrl+0). Zoom with Ctrl+wheel, + and -, or by dragging over a span; pan with Shift+wheel.</source>
        <translation>显示整条时间线（Ctrl+0）。用 Ctrl+滚轮、+ 和 - 或拖过一段时间来缩放；用 Shift+滚轮平移。</translation>
    </message>
    <message>
        <source>Time shown</source>
        <translation>显示的时间</translation>
    </message>
    <message>
        <source>Save image…</source>
        <translation>保存图片…</translation>
    </message>
    <message>
        <source>Save the plots as a PNG picture</source>
        <translation>将图表保存为 PNG 图片</translation>
    </message>
    <message>
        <source>Copy image</source>
        <translation>复制图片</translation>
    </message>
    <message>
        <source>Copy the plots as a picture, to paste elsewhere</source>
        <translation>将图表复制为图片，以便粘贴到别处</translation>
    </message>
    <message>
        <source>Save as CSV…</source>
        <translation>另存为 CSV…</translation>
    </message>
    <message>
        <source>Save the whole history as a table for spreadsheets</source>
        <translation>将全部历史保存为电子表格可读的表格</translation>
    </message>
    <message>
        <source>Save image of this group…</source>
        <translation>保存此组的图片…</translation>
    </message>
    <message>
        <source>Copy image of this group</source>
        <translation>复制此组的图片</translation>
    </message>
    <message>
        <source> </source>
        <comment>between two sentences</comment>
        <translation> </translation>
    </message>
    <message>
        <source>Nothing to draw yet for %1: each read-back that differs from the one before adds a point, and each Write a mark.</source>
        <translation>%1 还没有可画的内容：每次与上一次不同的读回会添加一个点，每次写入闪存会添加一个标记。</translation>
    </message>
    <message>
        <source>Shown: %1 to %2</source>
        <translation>显示：%1 至 %2</translation>
    </message>
    <message>
        <source>Choose a point to compare it with the board.</source>
        <translation>选择一个点，以便与控制板比较。</translation>
    </message>
    <message>
        <source>This point is what the board holds now: there is nothing to compare it with.</source>
        <translation>此点就是控制板当前的值：没有可比较的内容。</translation>
    </message>
    <message>
        <source>This point cannot be compared: %1</source>
        <translation>此点无法比较：%1</translation>
    </message>
    <message>
        <source>Connect to the board to compare a point with it.</source>
        <translation>连接控制板后才能将点与其比较。</translation>
    </message>
    <message>
        <source>Save image</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 图片 (*.png)</translation>
    </message>
    <message>
        <source>Image not saved</source>
        <translation>图片未保存</translation>
    </message>
    <message>
        <source>The image could not be saved as %1.</source>
        <translation>无法将图片保存为 %1。</translation>
    </message>
    <message>
        <source>Save as CSV</source>
        <translation>另存为 CSV</translation>
    </message>
    <message>
        <source>CSV tables (*.csv)</source>
        <translation>CSV 表格 (*.csv)</translation>
    </message>
    <message>
        <source>Table not saved</source>
        <translation>表格未保存</translation>
    </message>
    <message>
        <source>The table could not be saved as %1: %2</source>
        <translation>无法将表格保存为 %1：%2</translation>
    </message>
</context>
<context>
    <name>TimelineModel</name>
    <message>
        <source>on the board now</source>
        <translation>控制板当前的值</translation>
    </message>
    <message>
        <source>outside the box&apos;s range, %1</source>
        <translation>超出输入框的范围（%1）</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>How</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>备注</translation>
    </message>
</context>
<context>
    <name>TimelinePlot</name>
    <message numerus="yes">
        <source>%n written to flash.</source>
        <translation>
            <numerusform>%n 个已写入闪存。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n outside the box&apos;s range.</source>
        <translation>
            <numerusform>%n 个超出输入框的范围。</numerusform>
        </translation>
    </message>
    <message>
        <source>on the board now</source>
        <translation>控制板当前的值</translation>
    </message>
    <message>
        <source>%1 %2 at %3, %4</source>
        <translation>%1 %2，时间 %3，%4</translation>
    </message>
    <message>
        <source>%1; note: %2</source>
        <translation>%1；备注：%2</translation>
    </message>
    <message>
        <source>%1 %2 since %3</source>
        <translation>%1 %2，自 %3 起</translation>
    </message>
    <message>
        <source>%1 %2 from %3 until %4</source>
        <translation>%1 %2，从 %3 到 %4</translation>
    </message>
    <message>
        <source>%1: %2.</source>
        <translation>%1：%2。</translation>
    </message>
    <message numerus="yes">
        <source>%n points</source>
        <translation>
            <numerusform>%n 个点</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n history entries and the value the board holds now</source>
        <translation>
            <numerusform>%n 条历史记录和控制板当前的值</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n points, each a history entry.</source>
        <translation>
            <numerusform>%n 个点，每个点是一条历史记录。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a note.</source>
        <translation>
            <numerusform>%n 个有备注。</numerusform>
        </translation>
    </message>
    <message>
        <source> </source>
        <comment>between two sentences</comment>
        <translation> </translation>
    </message>
    <message numerus="yes">
        <source>%n far from the others, drawn at the edge with its value: %1.</source>
        <translation>
            <numerusform>%n 个远离其他值，画在边缘并标出其值：%1。</numerusform>
        </translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message numerus="yes">
        <source>%n with a note: %1.</source>
        <translation>
            <numerusform>%n 个有备注：%1。</numerusform>
        </translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>Shown from %1 to %2.</source>
        <translation>显示 %1 至 %2。</translation>
    </message>
</context>
<context>
    <name>ValueText</name>
    <message>
        <source>from %1 to %2</source>
        <translation>%1 至 %2</translation>
    </message>
    <message>
        <source>%1 %2 → %3</source>
        <translation>%1 %2 → %3</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
</context>
<context>
    <name>WindowActions</name>
    <message>
        <source>Save settings to a file…</source>
        <translation>将设置保存到文件…</translation>
    </message>
    <message>
        <source>Load settings from a file…</source>
        <translation>从文件载入设置…</translation>
    </message>
    <message>
        <source>History…</source>
        <translation>历史记录…</translation>
    </message>
    <message>
        <source>Revert to the values in flash</source>
        <translation>恢复为闪存中的值</translation>
    </message>
    <message>
        <source>Every read-back that changed something, newest first</source>
        <translation>所有带来改动的读回记录，最新的在前</translation>
    </message>
    <message>
        <source>Not connected: connect to the controller to save its settings</source>
        <translation>未连接：连接控制器后才能保存它的设置</translation>
    </message>
    <message>
        <source>Waiting for the controller&apos;s parameters to be read</source>
        <translation>正在等待读取控制器的参数</translation>
    </message>
    <message>
        <source>Ask the controller for its values and save them into a profile file</source>
        <translation>从控制器读取数值，并保存到配置文件</translation>
    </message>
    <message>
        <source>Compare a profile file with the controller and apply it</source>
        <translation>将配置文件与控制器比较，并应用其中的数值</translation>
    </message>
    <message>
        <source>Compare a profile file with the values in the window</source>
        <translation>将配置文件与窗口中的数值比较</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>What the flash holds is known after the first read-back</source>
        <translation>第一次读回之后才知道闪存中的值</translation>
    </message>
    <message>
        <source>Every value is in flash</source>
        <translation>所有数值都已在闪存中</translation>
    </message>
    <message>
        <source>Send the values the flash holds back through the boxes</source>
        <translation>通过输入框把闪存中的数值重新发送给控制器</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Send the value this edit replaced</source>
        <translation>发送这次修改之前的数值</translation>
    </message>
    <message>
        <source>No live edit to undo on this connection</source>
        <translation>本次连接没有可撤销的实时修改</translation>
    </message>
    <message>
        <source>Send the undone value again</source>
        <translation>再次发送已撤销的数值</translation>
    </message>
    <message>
        <source>Nothing undone to redo</source>
        <translation>没有可重做的操作</translation>
    </message>
    <message>
        <source>Timeline…</source>
        <translation>时间线…</translation>
    </message>
    <message>
        <source>How each value of this board changed, as plots, with the notes</source>
        <translation>以曲线图显示这块控制板每个数值的变化，并附带备注</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>重复打开</source>
        <translation>重复打开</translation>
    </message>
    <message>
        <source>有一个程序正在运行!</source>
        <translation>有一个程序正在运行!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>List NAME first among the ports (repeatable); a device path such as /dev/pts/3 is accepted.</source>
        <translation>将 NAME 列在串口列表的最前面（可重复使用）；也可以是设备路径，例如 /dev/pts/3。</translation>
    </message>
    <message>
        <source>Record every byte sent and received in FILE.</source>
        <translation>将收发的每个字节记录到 FILE 中。</translation>
    </message>
    <message>
        <source>Configures a two-axis brushless gimbal controller over a serial port.</source>
        <translation>通过串口配置两轴无刷云台控制器。</translation>
    </message>
</context>
</TS>
