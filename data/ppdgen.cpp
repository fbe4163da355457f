// Builds the port database "portdb.ppd" from its text source at build time:
//   ppdgen <source> <output> [--services <services file>]...
// Each services file (the IANA-derived list, /etc/services) only fills ports that the source and
// the files before it leave out. A file that cannot be read is skipped with a note.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "names/PortDbFormat.h"
#include "names/PortDbSource.h"

static bool readAll(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 3 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr, "usage: ppdgen <source> <output> [--services <file>]...\n");
        return 2;
    }
    for (int i = 3; i < argc; i += 2) {
        if (std::string(argv[i]) != "--services") {
            std::fprintf(stderr, "usage: ppdgen <source> <output> [--services <file>]...\n");
            return 2;
        }
    }
    std::string text;
    if (!readAll(argv[1], text)) {
        std::fprintf(stderr, "ppdgen: cannot read %s\n", argv[1]);
        return 1;
    }
    PortDb::SourceResult src = PortDb::parseSource(text);
    for (const std::string& e : src.errors)
        std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    if (!src.errors.empty())
        return 1;
    const size_t own = src.entries.size();
    for (int i = 4; i < argc; i += 2) {
        std::string services;
        const size_t before = src.entries.size();
        if (readAll(argv[i], services))
            PortDb::addServices(src.entries, services);
        else
            std::fprintf(stderr, "ppdgen: %s not found, skipped\n", argv[i]);
        std::printf("ppdgen: %zu ports from %s\n", src.entries.size() - before, argv[i]);
    }
    std::printf("ppdgen: %zu ports described (%zu from %s)\n", src.entries.size(), own, argv[1]);
    std::string bytes;
    try {
        bytes = PortDb::build(std::move(src.entries));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ppdgen: %s\n", e.what());
        return 1;
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "ppdgen: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "ppdgen: cannot rename to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
