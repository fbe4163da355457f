#pragma once

// Program's adapter for the Options dialog. A private part of the program's wiring, made and owned
// by Program (app/Program.cpp).

#include "app/Program.h"
#include "ui/main/main.h"
#include "ui/unOptions.h"

// What the Options dialog asks of the program: OK's settings stored and followed, and the name
// cache's commands of the main window.
class Program::Options final : public OptionsHost {
public:
    explicit Options(Program& program)
        : m_program(program)
    {
    }

    bool applyOptions(const SettingsValues& settings, const ColumnValues& columns, QString& why) override
    {
        return m_program.applyOptions(settings, columns, why);
    }
    void editDnsCache() override { m_program.m_window->EditDNSCache1Click(); }
    void clearDnsCache() override { m_program.m_window->ClearDNSCache1Click(); }

private:
    Program& m_program;
};
