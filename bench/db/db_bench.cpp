// list_history over a database of 10,000 rows (goal: under 20 ms) and save_history of one text into a
// database of 10,000 rows (goal: under 2 ms). Baselines: a bare prepared SQLite insert of one row, and a
// bare select of the same rows, on a file opened with the same settings.
// Each commit waits for the disk (the default synchronous mode), so the files lie in /dev/shm where it
// exists, to measure our work rather than the disk; the */disk variants show what a real disk adds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "db/database.h"
#include "db/text_history.h"

namespace {

using namespace tavimore::db;

constexpr int kRows = 10'000;

std::filesystem::path memory_root() {
    return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                     : std::filesystem::temp_directory_path();
}

class BenchDir {
public:
    explicit BenchDir(bool on_disk = false) {
        auto root = on_disk ? std::filesystem::temp_directory_path() : memory_root();
        std::string pattern = (root / "tavimore-db-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Tops the history up to kRows text rows of ordinary length.
void fill(Db& db) {
    auto guard = lock_db_connection(db).value();
    (void)guard.connection().exec_batch(
        ("WITH RECURSIVE k(i) AS (SELECT (SELECT COUNT(*) FROM clipboard_history) + 1 UNION ALL SELECT i + 1 FROM k "
         "WHERE i < " + std::to_string(kRows) +
         ") INSERT INTO clipboard_history (text, created_at) SELECT 'clipboard item ' || i || ' with a sentence of "
         "ordinary length to look like a real copy', '2026-12-16T13:05:09+00:00' FROM k")
            .c_str());
}

void BM_Baseline_BareInsert(benchmark::State& state) {
    BenchDir dir(state.range(0) == 1);
    auto db = open_history_database(dir.path()).value();
    auto guard = lock_db_connection(db).value();
    for (auto _ : state) {
        auto insert = guard.connection().prepare("INSERT INTO clipboard_history (text, created_at) VALUES (?1, ?2)").value();
        (void)insert.bind(1, std::string_view("a copied text of ordinary length"));
        (void)insert.bind(2, std::string_view("2026-12-16T13:05:09+00:00"));
        if (!insert.run()) state.SkipWithError("insert failed");
    }
}
BENCHMARK(BM_Baseline_BareInsert)->ArgName("disk")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first save after the table grew to 10,000 rows also prunes it to the 500 newest.
void BM_SaveHistory_Into10kRows(benchmark::State& state) {
    BenchDir dir;
    auto db = open_history_database(dir.path()).value();
    const SaveHistoryRequest request{"a copied text of ordinary length", false, std::nullopt, 500, std::nullopt};
    for (auto _ : state) {
        state.PauseTiming();
        fill(db);
        state.ResumeTiming();
        if (!save_history(db, request, nullptr)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveHistory_Into10kRows)->Unit(benchmark::kMicrosecond);

// Every later save: the table holds 500 rows and pruning removes the oldest one.
void BM_SaveHistory_Steady500Rows(benchmark::State& state) {
    BenchDir dir(state.range(0) == 1);
    auto db = open_history_database(dir.path()).value();
    fill(db);
    const SaveHistoryRequest request{"a copied text of ordinary length", false, std::nullopt, 500, std::nullopt};
    for (auto _ : state) {
        if (!save_history(db, request, nullptr)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveHistory_Steady500Rows)->ArgName("disk")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Baseline_BareSelect500Of10k(benchmark::State& state) {
    BenchDir dir;
    auto db = open_history_database(dir.path()).value();
    fill(db);
    auto guard = lock_db_connection(db).value();
    for (auto _ : state) {
        auto query = guard.connection().prepare("SELECT id, text FROM clipboard_history ORDER BY id DESC LIMIT 500").value();
        while (query.step().value() == Statement::Step::Row) benchmark::DoNotOptimize(query.text(1));
    }
}
BENCHMARK(BM_Baseline_BareSelect500Of10k)->Unit(benchmark::kMicrosecond);

// The front end lists at most 500 rows; the table holds 10,000.
void BM_ListHistory_500Of10k(benchmark::State& state) {
    BenchDir dir;
    auto db = open_history_database(dir.path()).value();
    fill(db);
    for (auto _ : state) {
        auto listed = list_history(db, 500);
        if (!listed || listed->size() != 500) state.SkipWithError("list failed");
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ListHistory_500Of10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
