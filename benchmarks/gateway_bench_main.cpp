// The main of the benchmarks that run the programs of the build: a Qt application, and the
// programs found beside the benchmark unless TELVARA_BIN_DIR says where.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TELVARA_BIN_DIR"))
        qputenv("TELVARA_BIN_DIR",
                (QCoreApplication::applicationDirPath() + "/../bin").toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
