// Compiled by every build, while the benchmarks themselves are built only by `make bench`: the
// support every benchmark shares must keep compiling as the code below it changes.
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "bench/SqliteRows.h"
#include "bench/TemporaryHome.h"
#include "bench/WebBenchRun.h"
