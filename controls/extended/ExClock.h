#pragma once

#include <QFrame>
#include <QTime>

#include "toolkit/extended/ExClockCore.h"
#include "framework/Colors.h"

class TExTimer;

enum TShowClock {
    scDigital,
    scAnalog,
};

enum TPanelBevel {
    bvNone,
    bvLowered,
    bvRaised,
};

// A bevelled panel that shows the time as digital text or as an analog dial, and raises OnAlarm
// once a day at a set time. A thread-capable timer (TExTimer, 450 ms until the first tick) ticks it
// on the GUI thread, each time just after what it shows can change (the next second; without
// seconds and alarm the next minute); each tick asks for a repaint of only the character cells that
// changed (or the dial), and the paint draws the whole state clipped to what was asked. The timer
// runs while the clock is hidden, so the alarm still comes; a change of the system's clock shows at
// the next tick.
//
// The time comes from GetClockTime, which tests and owners adjust through OnGetTime.
class TExClock : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExClock)
    Q_PROPERTY(int ShowMode READ ShowMode WRITE SetShowMode)
    Q_PROPERTY(bool TwelveHour READ TwelveHour WRITE SetTwelveHour)
    Q_PROPERTY(bool LeadingZero READ LeadingZero WRITE SetLeadingZero)
    Q_PROPERTY(bool ShowSeconds READ ShowSeconds WRITE SetShowSeconds)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AlarmEnabled READ AlarmEnabled WRITE SetAlarmEnabled)

public:
    explicit TExClock(QWidget* parent = nullptr);
    ~TExClock() override;

    TShowClock ShowMode() const { return m_mode; }
    void SetShowMode(int mode);
    bool TwelveHour() const { return m_twelveHour; }
    void SetTwelveHour(bool on);
    bool LeadingZero() const { return m_leadingZero; }
    void SetLeadingZero(bool on);
    bool ShowSeconds() const { return m_showSeconds; }
    void SetShowSeconds(bool on);
    TColor DotsColor() const { return m_dotsColor; }
    void SetDotsColor(TColor colour);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);

    // The panel's bevels (outer, then the border, then inner).
    TPanelBevel BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel bevel);
    TPanelBevel BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TPanelBevel bevel);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);

    // The alarm. A part out of range raises EConvertError ("''h:m:s'' is not a valid time") and
    // leaves the alarm time as it was.
    bool AlarmEnabled() const { return m_alarmEnabled; }
    void SetAlarmEnabled(bool on);
    int AlarmHour() const { return m_alarm.time().hour(); }
    void SetAlarmHour(int hour);
    int AlarmMinute() const { return m_alarm.time().minute(); }
    void SetAlarmMinute(int minute);
    int AlarmSecond() const { return m_alarm.time().second(); }
    void SetAlarmSecond(int second);
    bool AlarmWaiting() const { return m_alarm.waiting(); }
    void RearmAlarm();

    // The time of day shown: the system's, passed through OnGetTime.
    virtual QTime GetClockTime();
    // One timer tick: asks for a repaint of what changed, then checks the alarm.
    void ClockTick();
    // The alarm check of a tick.
    void TestAlarm();

    // What is on show, for the paint and the tests: the time the display was last brought to, the
    // digital text's cells and the dial.
    QTime DisplayedTime() const { return m_shown; }
    ExClock::DigitalLayout DigitLayout() const;
    QRect DialRect() const { return m_dial; }
    ExClock::DialGeometry Dial() const;
    // The rectangle inside the bevels and the border.
    QRect InnerRect() const;
    TExTimer* Timer() const { return m_timer; }

signals:
    void OnAlarm(TExClock* sender);
    // Lets the owner adjust the time shown (connect directly).
    void OnGetTime(TExClock* sender, QTime& time);

protected:
    // Raises OnAlarm.
    virtual void FireAlarm();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void realign();
    // The timer's next tick: when what the clock shows can change after now.
    void alignTimer(QTime now);
    void fitFont();
    QChar separator() const;
    ExClock::DigitalText digitalText(QTime time) const;
    void paintBevel(class QPainter& painter, QRect& rect, TPanelBevel bevel) const;
    void paintDigits(QPainter& painter, const QRect& rect) const;
    void paintDial(QPainter& painter) const;
    void setPart(int hour, int minute, int second);

    TExTimer* m_timer = nullptr;
    TShowClock m_mode = scDigital;
    bool m_twelveHour = false;
    bool m_leadingZero = true;
    bool m_showSeconds = true;
    TColor m_dotsColor = clTeal;
    bool m_autoSize = false;
    bool m_ctl3D = true;
    TPanelBevel m_bevelOuter = bvRaised;
    TPanelBevel m_bevelInner = bvLowered;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    bool m_alarmEnabled = false;
    ExClock::Alarm m_alarm;
    QTime m_shown; // the time the display shows (the hour on the 12-hour basis is compared)
    QRect m_dial;
};
