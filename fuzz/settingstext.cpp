// Fuzz target for the texts the settings file holds: the list font text and the stored
// password forms. Any text is read without a crash; a font text that reads is written back to a
// text that reads to the same font; the password scrambling always undoes itself.
#include <cstdint>
#include <cstdlib>

#include "core/WebPassword.h"
#include "core/fontSaver1.h"
#include "core/xcrypt_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    TFontDesc font;
    if (FontFromText(font, text)) {
        TFontDesc again;
        again.bold = !font.bold;
        if (!FontFromText(again, FontToText(font)) || !(again == font))
            std::abort();
    }

    (void)WebPassword::isWellFormed(text);

    if (UnscramblePassword(SwapEndChars(SwapEndChars(ScramblePassword(text)))) != text)
        std::abort();
    return 0;
}
