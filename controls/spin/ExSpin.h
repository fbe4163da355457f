#pragma once

#include <functional>
#include <optional>

#include <QLineEdit>

class TExSpinButton;

enum TValueType { vtInteger, vtFloat, vtHex };
enum TSpinButtonKind { bkStandard, bkDiagonal };

// A one-line numeric edit with a spin button at its right edge. The value lives as text and is parsed
// on every read; reads never clamp (a typed 5000 in 1..999 reads 5000), writes clamp to MinValue..
// MaxValue unless the two are equal. Leaving the edit, or pressing Enter, rewrites an out-of-range
// value so that it is clamped; text that does not parse stays and reads as MinValue.
//
// Typing is filtered per character (digits, signs, control characters; the decimal separator and one
// E for floats; A-F for hex); a refused character beeps. With EditorEnabled off nothing edits the
// text (typing, backspace, Delete, cut, paste, undo, the context menu, drops) but the arrows and the
// button still step. MaxLength limits typing and pasting only, never writes of Value.
class TExSpinEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExSpinEdit)

public:
    explicit TExSpinEdit(QWidget* parent = nullptr);
    ~TExSpinEdit() override;

    double value() const;
    void setValue(double value);
    // Value truncated toward zero, saturated to the int range.
    int asInteger() const;
    void setAsInteger(int value) { setValue(value); }

    TValueType valueType() const { return m_valueType; }
    void setValueType(TValueType type);
    int decimal() const { return m_decimal; }
    void setDecimal(int decimals);
    double increment() const { return m_increment; }
    void setIncrement(double increment) { m_increment = increment; }
    double minValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    bool arrowKeys() const { return m_arrowKeys; }
    void setArrowKeys(bool on) { m_arrowKeys = on; }
    bool editorEnabled() const { return m_editorEnabled; }
    void setEditorEnabled(bool on) { m_editorEnabled = on; }
    bool autoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool on) { m_autoSelect = on; }
    TSpinButtonKind buttonKind() const { return m_buttonKind; }
    void setButtonKind(TSpinButtonKind kind);
    // Limit on typed and pasted text; 0 means none. Writes of Value and setText are not limited.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = std::max(0, length); }

    // Clamps to MinValue..MaxValue unless the two are equal.
    double checkValue(double value) const;
    // Whether a typed character is accepted in the current text.
    bool isValidChar(QChar c) const;
    void upClick();
    void downClick();

    TExSpinButton* button() const { return m_button; }
    int buttonWidth() const;

    // Value formatting and parsing as the edit does them, for a given type and decimals.
    static QString formatValue(double value, TValueType type, int decimals);
    static std::optional<double> parseValue(const QString& text, TValueType type);
    // Replaces the beep (tests count beeps). An empty function restores the desktop's beep.
    static void setBeepForTesting(std::function<void()> beep);

signals:
    // The text changed (typed, stepped or set); not while the edit rewrites its own text.
    void OnChange();
    // A step up and a step down, by the button or the arrow keys, after the value changed.
    void OnTopClick();
    void OnBottomClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void step(double delta, bool up);
    void correct();
    bool canEdit() const { return m_editorEnabled && !isReadOnly(); }
    void pasteLimited();
    void insertLimited(const QString& text);
    void layoutButton();

    TExSpinButton* m_button = nullptr;
    TValueType m_valueType = vtInteger;
    TSpinButtonKind m_buttonKind = bkDiagonal;
    double m_increment = 1;
    double m_minValue = 0;
    double m_maxValue = 0;
    int m_decimal = 2;
    int m_maxLength = 0;
    bool m_arrowKeys = true;
    bool m_editorEnabled = true;
    bool m_autoSelect = true;
    bool m_changing = false;
};
