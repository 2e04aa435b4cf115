// Thumbnail run of the BMP browse dialog: files per second over a folder of
// 500 BMP files of 640 x 480 x 24 bits, offscreen, beside ImageMagick's
// `mogrify -thumbnail 80x80` over the same folder in one process.
//
//   bench_thumbs [file count] [runs]

#include "app/CTarvoApp.h"
#include "bmp/CBmpFileDlg.h"
#include "platform/MountPoints.h"

#include <kmdib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

// Size of every generated file; the summary line also prints it.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Builds a complete uncompressed 24-bit BMP file in memory: the file header, the 40-byte info
// header with no colour table, then kHeight rows of DibRowBytes bytes each. The seed shifts two
// channels, so every file differs. With width 640 the stride is 1920 bytes, a whole number of
// words, so the rows carry no padding.
QByteArray MakeBmp(int seed)
{
    const uint32_t stride = DibRowBytes(kWidth, 24);
    DibFileHeader file {};
    file.bfType = DIB_FILE_TYPE;
    // Pixels start right after the two headers: 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof(DibFileHeader) + sizeof(DibInfoHeader);
    file.bfSize = file.bfOffBits + stride * kHeight;
    DibInfoHeader info {};
    info.biSize = sizeof(DibInfoHeader);
    info.biWidth = kWidth;
    info.biHeight = kHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = stride * kHeight;

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(file.bfSize));
    bytes.append(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    QByteArray row(static_cast<qsizetype>(stride), '\0');
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[x * 3] = static_cast<char>((x + seed) & 0xFF);
            row[x * 3 + 1] = static_cast<char>((y * 2 + seed) & 0xFF);
            row[x * 3 + 2] = static_cast<char>((x ^ y) & 0xFF);
        }
        bytes.append(row);
    }
    return bytes;
}

// CPU time of the whole process across all its threads, which covers the dialog's thumbnail work.
double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU time of children that have been waited for. mogrify's time appears here only after QProcess
// has reaped it, so the readings are taken around a finished run.
double ChildrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Keeps the least wall time and the least CPU time, each on its own, so the two minima may come
// from different runs. Both start huge, so the first Take sets them.
struct Timing {
    double wall = 1e30;
    double cpu = 1e30;
    void Take(double w, double c)
    {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

void Print(const char* what, int count, const Timing& t)
{
    std::printf("%s: %d files in %.3f s: %.0f files/s (%.3f s of CPU: %.0f files per CPU second)\n",
        what, count, t.wall, count / t.wall, t.cpu, count / t.cpu);
}

// Seconds for one mogrify over every file of `folder`; negative when it failed.
double RunMogrify(
    const QString& mogrify, const QString& folder, const QString& outFolder, int count)
{
    // One invocation gets every file name, so process start-up is paid once. -path writes the
    // thumbnails into outFolder instead of replacing the input files.
    QStringList arguments { "-path", outFolder, "-thumbnail", "80x80" };
    for (int i = 0; i < count; ++i)
        arguments << QString("%1/pic%2.bmp").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(mogrify, arguments);
    // Waits up to ten minutes. A timeout, a crash or a non-zero exit all count as failure.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "mogrify failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already chosen in the environment is kept; otherwise Qt runs offscreen and needs
    // no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    // File count and run count default to 500 and 5, and both are raised to at least 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString folder = dir.path() + "/pics";
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // Names are zero-padded to four digits (pic0000.bmp, pic0001.bmp and so on), the same
        // pattern RunMogrify builds.
        QFile out(QString("%1/pic%2.bmp").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (!out.open(QIODevice::WriteOnly) || out.write(MakeBmp(i)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }

    CTarvoApp app;
    // The temporary folder is registered as a fixed mount for as long as mounts lives, which
    // covers every thumbnail run below.
    platform::ScopedMountPoints mounts(
        { { QFile::encodeName(dir.path()).toStdString(), platform::MountKind::Fixed } });
    CBmpFileDlg dlg;
    dlg.m_strFolder = folder + "/";
    dlg.OnInitDialog();
    dlg.show();

    // The first run reads the files into the page cache; the best of the
    // others is the figure.
    Timing thumbs;
    // The loop makes runs + 1 passes; pass 0 is the warm-up and is never taken.
    for (int run = 0; run <= runs; ++run) {
        // Clearing the list before each pass makes the count check below cover this pass alone.
        dlg.m_listThumb->clear();
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ProcessCpuSeconds();
        dlg.MakeThumbnails(folder);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = ProcessCpuSeconds() - cpuStart;
        // A pass that does not make one thumbnail per file stops the program, so a partial run is
        // never reported.
        if (dlg.m_listThumb->count() != count) {
            std::fprintf(stderr, "run made %d thumbnails of %d\n", dlg.m_listThumb->count(), count);
            return 1;
        }
        if (run > 0)
            thumbs.Take(seconds, cpu);
    }
    std::printf("%d BMP files of %dx%d, 24 bits; best of %d runs after a warm-up\n", count, kWidth,
        kHeight, runs);
    Print("thumbnail run", count, thumbs);

    const QString mogrify = QStandardPaths::findExecutable("mogrify");
    if (mogrify.isEmpty()) {
        std::printf("mogrify: not installed (Debian package imagemagick); no figure\n");
        return 0;
    }
    const QString outFolder = dir.path() + "/out";
    QDir().mkpath(outFolder);
    Timing magick;
    // mogrify gets two runs, the first doubling as its warm-up, and the better figures are kept.
    for (int run = 0; run < 2; ++run) {
        const double cpuStart = ChildrenCpuSeconds();
        const double seconds = RunMogrify(mogrify, folder, outFolder, count);
        if (seconds < 0)
            return 1;
        magick.Take(seconds, ChildrenCpuSeconds() - cpuStart);
    }
    Print("mogrify -thumbnail 80x80", count, magick);
    // Ratios above 1 mean the dialog was faster; both sides use their best figures.
    std::printf("the thumbnail run is %.1f times as fast (%.1f times by CPU time)\n",
        magick.wall / thumbs.wall, magick.cpu / thumbs.cpu);
    return 0;
}
