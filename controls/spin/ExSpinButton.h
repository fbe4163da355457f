#pragma once

#include <QAbstractButton>
#include <QTimer>

// The spin edit's button: one square drawn as two triangles, up at the upper left and down at the
// lower right, split by the diagonal from the lower-left to the upper-right corner. In the vertical
// form (the standard up-down look) the halves are the top and bottom. A press steps at once, again
// after 400 ms and then every 100 ms until the release, wherever the pointer goes meanwhile; the
// pressed look shows only while the pointer is over the pressed half. The repeat also ends when the
// button loses the pointer (a popup or another widget takes it) or hides.
//
// A QAbstractButton that keeps its own press: Qt's button clicks at the release and stops its
// auto-repeat as soon as the pointer leaves it, while this one steps at the press, keeps stepping
// wherever the pointer goes, and has two halves with a signal each. So the mouse handlers are its
// own (auto-repeat off, not checkable), `down` mirrors the pressed look, and `pressed`, `released`
// and `clicked` are not how it steps: receivers connect OnTopClick and OnBottomClick. It takes no
// focus; keys and, while it is disabled, pointer events go on to the edit that owns it, as they
// would for a plain widget.
class TExSpinButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExSpinButton)

public:
    enum class State { Normal, UpPressed, DownPressed };
    enum class Half { None, Up, Down };

    static constexpr int kInitialRepeat = 400;
    static constexpr int kRepeat = 100;

    explicit TExSpinButton(QWidget* parent = nullptr);

    // Top and bottom halves instead of the diagonal ones.
    bool vertical() const { return m_vertical; }
    void setVertical(bool on);
    // The control that takes the focus on a press.
    QWidget* focusControl() const { return m_focusControl; }
    void setFocusControl(QWidget* control) { m_focusControl = control; }

    State state() const { return m_state; }
    // Which half a point is in.
    Half halfAt(QPointF pos) const;
    // The repeat timer, and one tick of it, for tests that drive the repeat without waiting.
    const QTimer& repeatTimer() const { return m_repeat; }
    void repeatTick();

signals:
    // A step of the upper (left) half and of the lower (right) half: at the press and at each
    // repeat.
    void OnTopClick();
    void OnBottomClick();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fire(Half half);
    bool holdsPointer() const;
    void setState(State state);
    void paintDiagonal(QPainter& p);
    void paintVertical(QPainter& p);

    QWidget* m_focusControl = nullptr;
    QTimer m_repeat;
    Half m_pressed = Half::None;
    State m_state = State::Normal;
    bool m_vertical = false;
};
