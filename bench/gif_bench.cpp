// gif_bench: encodes and decodes a 1024 x 768 photographic GIF (smooth shading with noise, reduced
// to 256 colours) and prints "encode <ms>", "decode <ms>" and "qt_decode <ms>" (Qt's own reader on
// the same file, to an image as ours). Each figure is the best of several runs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include "toolkit/extended/ExGIF.h"
#include "controls/extended/ExGIFQt.h"

namespace {

ExGraph::Bitmap photo(int w, int h)
{
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 6.0);
    ExGraph::Bitmap b = ExGraph::Bitmap::rgb(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const double r = 128 + 100 * std::sin(6.0 * u + 2.0 * v) + noise(rng);
            const double g = 120 + 90 * std::cos(4.0 * v - 3.0 * u * v) + noise(rng);
            const double bl = 100 + 80 * std::sin(9.0 * u * v + 1.0) + noise(rng);
            auto clamp = [](double c) { return int(std::lround(std::fmin(255.0, std::fmax(0.0, c)))); };
            b.pixels[size_t(y) * size_t(w) + size_t(x)] = ExGraph::MakeRgb(clamp(r), clamp(g), clamp(bl));
        }
    }
    return b;
}

template <typename F> double bestMs(int runs, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::fmin(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ExGraph::Bitmap source = photo(1024, 768);
    // The reduction is part of writing a true-colour frame; time the LZW encoding on the reduced frame.
    const ExGraph::Reduced reduced = ExGraph::ReduceColors(source, ExGraph::rmPopularity);
    ExGraph::Bitmap indexed = ExGraph::Bitmap::indexed(1024, 768, ExGraph::pf8bit,
        std::vector<ExGraph::Rgb>(reduced.palette.begin(), reduced.palette.end()));
    indexed.indexes = reduced.indexes;
    std::vector<uint8_t> file;
    const double encode = bestMs(5, [&] {
        TGIFImage gif;
        gif.Assign(indexed);
        file = gif.SaveToBytes();
    });
    QImage ours;
    const double decode = bestMs(5, [&] {
        TGIFImage gif;
        gif.LoadFromBytes(file.data(), file.size());
        ours = ExGIFQt::FrameImage(gif.Frame(0));
    });
    QByteArray bytes(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QImage theirs;
    const double qtDecode = bestMs(5, [&] {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "gif");
        theirs = reader.read();
    });
    if (ours.isNull() || theirs.isNull() || ours.size() != theirs.size()) {
        std::fprintf(stderr, "decoding failed\n");
        return 1;
    }
    std::printf("file %zu bytes\n", file.size());
    std::printf("encode %.2f\n", encode);
    std::printf("decode %.2f\n", decode);
    std::printf("qt_decode %.2f\n", qtDecode);
    return 0;
}
