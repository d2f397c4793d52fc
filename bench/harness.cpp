/*
 * Keeps the rows in one list, runs their benchmarks through Google Benchmark and turns the samples
 * into a table and, on request, JSON. Registering a row appends an Entry and, unless it is derived
 * or pending, registers its runs. Samples of timed rows come back through RowReporter, which finds
 * the row from the run's name; measured rows store theirs from inside the benchmark body. After
 * the runs, main computes the results in registration order, so a derived row can use just the
 * rows added before it. Options must be parsed before the rows are added, because repetition
 * counts are fixed at registration.
 */
#include "bench/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "bench/rows.h"

namespace bench {
namespace {

// The kind decides where figures come from: the reporter (Timed), the row's own body (Paired,
// Single), earlier results (Derived) or nowhere (Pending).
enum class Kind { Timed, Paired, Single, Derived, Pending };

struct Entry {
    RowInfo info;
    Kind kind = Kind::Pending;
    // Turns nanoseconds per iteration into the row's unit, for example 1e-6 for ms. Applied to
    // Timed rows; the other kinds deliver figures already in their unit.
    double scale = 1;
    std::vector<double> floors, values;  // one sample per repetition, in run order
    std::function<Measurement()> measure;
    std::function<std::optional<Measurement>(const Lookup&)> derive;
    std::optional<Measurement> single;
    std::string note;
};

// Growth of the vector can move the entries, so a reference into it holds only until the next add.
// Code that runs later keeps an index instead.
std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}

int gRepetitions = 9;
bool gQuick = false;

Entry& add(RowInfo info, Kind kind) {
    entries().push_back(Entry{});
    Entry& e = entries().back();
    e.info = std::move(info);
    e.kind = kind;
    return e;
}

// Answers entries().size() when nothing matches. The first match wins, so row names must be
// unique.
size_t indexOf(const std::string& name) {
    for (size_t i = 0; i < entries().size(); ++i)
        if (entries()[i].info.name == name) return i;
    return entries().size();
}

// RowReporter takes this name apart again at the slashes, so a row name must not contain one.
std::string runName(const std::string& row, const char* side, int rep) {
    return row + "/" + side + "/" + std::to_string(rep);
}

// Works on a copy, because sorting the caller's samples would break the pairing of floor and
// subject by position. An even count averages the middle two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Half the range of the samples, relative to their median.
double spread(const std::vector<double>& v) {
    // A single sample has no range, and a median of zero cannot be divided by; both give 0, which
    // the table shows as no spread. Samples 9, 10, 12 give 3 / 2 / 10 = 0.15.
    if (v.size() < 2) return 0;
    double m = median(v);
    if (m == 0) return 0;
    auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return (*hi - *lo) / 2 / std::fabs(m);
}

// Times of Google Benchmark runs go to their rows.
class RowReporter final : public benchmark::BenchmarkReporter {
public:
    explicit RowReporter(bool verbose) : verbose_(verbose) {}
    // Goes to stderr like the progress lines, which keeps stdout for the table. Returning true
    // lets the benchmarks go ahead.
    bool ReportContext(const Context& context) override {
        PrintBasicContext(&std::cerr, context);
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as means are passed over; the medians here are taken from the raw
            // runs.
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            // "<row>/<side>/<rep>", possibly with Google Benchmark's suffixes.
            const size_t a = name.find('/');
            // For load_100/floor/3, a is 8 and b is 14, which leaves the row load_100 and the side
            // floor. Without a slash both are npos and the whole name is the row.
            const size_t b = a == std::string::npos ? a : name.find('/', a + 1);
            const std::string row = name.substr(0, a);
            if (row != lastRow_) {
                std::cerr << "running " << row << "\n";
                lastRow_ = row;
            }
            // A failed run is reported but adds no sample, so a row whose runs all fail on one
            // side ends as "not run".
            if (run.error_occurred) {
                std::cerr << "  " << name << ": " << run.error_message << "\n";
                continue;
            }
            if (b == std::string::npos) continue;
            const std::string side = name.substr(a + 1, b - a - 1);
            const size_t i = indexOf(row);
            // Paired and Single rows have already stored their own figures; taking the reporter's
            // time as well would mix in a second, unrelated sample.
            if (i == entries().size() || entries()[i].kind != Kind::Timed) continue;
            Entry& e = entries()[i];
            // The adjusted time is per iteration in the run's own unit. The multipliers are units
            // per second, so 2 ms becomes 2 * 1e9 / 1e3 = 2,000,000 ns.
            double ns = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
            (side == "floor" ? e.floors : e.values).push_back(ns * e.scale);
            if (verbose_) std::cerr << "  " << name << " " << ns << " ns\n";
        }
    }

private:
    bool verbose_;
    std::string lastRow_;
};

struct Result {
    std::optional<double> value, floor, ratio;
    double valueSpread = 0, floorSpread = 0, ratioSpread = 0;
    // Also "no figure" when the target's figure is missing, and empty for a measured row without a
    // target.
    std::string status;  // met, missed, not built yet, not run
    std::string note;
};

std::string targetText(const Entry& e) {
    if (!e.info.target) return "";
    std::ostringstream s;
    s << "<= " << e.info.target->limit;
    if (e.info.target->on == Target::On::Ratio)
        s << "x";
    else
        s << " " << e.info.unit;
    return s.str();
}

std::string statusOf(const Entry& e, const Result& r) {
    if (!e.info.target) return "";
    // A ratio target needs a usable floor, while a value target can be judged without one. A
    // figure equal to the limit counts as met.
    const std::optional<double>& v = e.info.target->on == Target::On::Ratio ? r.ratio : r.value;
    if (!v) return "no figure";
    return *v <= e.info.target->limit ? "met" : "missed";
}

// A break out of the switch means there is nothing to show and ends in "not run". done holds the
// results of the rows registered before this one.
Result resultOf(const Entry& e, const std::map<std::string, Result>& done) {
    Result r;
    switch (e.kind) {
        case Kind::Pending:
            r.status = e.note;
            return r;
        case Kind::Timed:
        case Kind::Paired: {
            // Both sides are needed. Runs left out by a benchmark filter leave them empty too.
            if (e.values.empty() || e.floors.empty()) break;
            r.value = median(e.values);
            r.floor = median(e.floors);
            r.valueSpread = spread(e.values);
            r.floorSpread = spread(e.floors);
            // Each subject run is paired with the floor run just before it.
            std::vector<double> ratios;
            // Stops at the shorter list, and a floor of zero or less is skipped, since no ratio
            // can be formed with it.
            for (size_t i = 0; i < std::min(e.values.size(), e.floors.size()); ++i)
                if (e.floors[i] > 0) ratios.push_back(e.values[i] / e.floors[i]);
            if (!ratios.empty()) {
                // The median of the ratios, not the ratio of the medians. Floors 10, 20, 10 with
                // values 12, 24, 15 give 1.2, 1.2, 1.5 and so 1.2, where the medians alone would
                // give 15 / 10 = 1.5.
                r.ratio = median(ratios);
                r.ratioSpread = spread(ratios);
            }
            r.note = e.note;
            r.status = statusOf(e, r);
            return r;
        }
        case Kind::Single:
        case Kind::Derived: {
            std::optional<Measurement> m = e.single;
            if (e.kind == Kind::Derived) {
                // A row that is absent or has no value looks the same to derive: nullopt. A row
                // registered after the derived one is therefore not found.
                Lookup lookup = [&](const std::string& name) -> std::optional<RowResult> {
                    auto it = done.find(name);
                    if (it == done.end() || !it->second.value) return std::nullopt;
                    return RowResult{*it->second.value, it->second.floor};
                };
                m = e.derive(lookup);
            }
            if (!m) break;
            r.value = m->value;
            r.floor = m->floor;
            r.valueSpread = m->spread;
            // Without a positive floor the ratio stays empty, and a ratio target then reads "no
            // figure".
            if (m->floor && *m->floor > 0) r.ratio = m->value / *m->floor;
            r.note = m->note;
            r.status = statusOf(e, r);
            return r;
        }
    }
    r.status = "not run";
    return r;
}

// Keeps about three significant digits: 1.234 prints as 1.23, 12.34 as 12.3 and 123.4 as 123.
std::string number(const std::optional<double>& v) {
    if (!v) return "-";
    char buf[32];
    const double a = std::fabs(*v);
    if (a == 0)
        std::snprintf(buf, sizeof buf, "0");
    else if (a >= 100)
        std::snprintf(buf, sizeof buf, "%.0f", *v);
    else if (a >= 10)
        std::snprintf(buf, sizeof buf, "%.1f", *v);
    else
        std::snprintf(buf, sizeof buf, "%.3g", *v);
    return buf;
}

std::string withSpread(const std::optional<double>& v, double spread, const std::string& unit) {
    if (!v) return "-";
    std::string s = number(v) + " " + unit;
    // The spread is a fraction, shown as a whole percentage: 0.15 becomes ±15%.
    if (spread > 0) s += " ±" + std::to_string(static_cast<int>(std::lround(spread * 100))) + "%";
    return s;
}

std::string jsonNumber(const std::optional<double>& v) {
    // JSON has no notation for NaN or infinity, so these become null, as a missing figure does.
    if (!v || !std::isfinite(*v)) return "null";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g", *v);
    return buf;
}

// Escapes just the quote and the backslash, so the text passed in must hold no control characters
// such as line breaks.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Columns are as wide as their characters, not their UTF-8 bytes.
size_t displayWidth(const std::string& s) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so ±, two bytes long,
    // takes one column.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// results[i] belongs to rows[i]; both lists must have the same length and order.
void printTable(const std::vector<Entry>& rows, const std::vector<Result>& results) {
    const char* header[] = {"row", "value", "floor", "ratio", "target", "status"};
    std::vector<std::vector<std::string>> cells;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Entry& e = rows[i];
        const Result& r = results[i];
        std::string ratio = r.ratio ? number(r.ratio) + "x" : "-";
        if (r.ratio && r.ratioSpread > 0)
            ratio += " ±" + std::to_string(static_cast<int>(std::lround(r.ratioSpread * 100))) + "%";
        cells.push_back({e.info.name, withSpread(r.value, r.valueSpread, e.info.unit),
                         withSpread(r.floor, r.floorSpread, e.info.unit), ratio, targetText(e),
                         r.status + (r.note.empty() || r.note == r.status ? "" : " (" + r.note + ")")});
    }
    // The widths must be known before the first line is printed. Being the maximum over header and
    // cells, they also keep the unsigned padding in line from wrapping below zero.
    std::vector<size_t> width(6);
    for (size_t c = 0; c < 6; ++c) {
        width[c] = std::strlen(header[c]);
        for (const auto& row : cells) width[c] = std::max(width[c], displayWidth(row[c]));
    }
    auto line = [&](const std::vector<std::string>& row) {
        std::string out = "|";
        for (size_t c = 0; c < row.size(); ++c) out += " " + row[c] + std::string(width[c] - displayWidth(row[c]), ' ') + " |";
        std::cout << out << "\n";
    };
    // The two pointers are taken as an iterator range, which builds a vector of the six header
    // strings.
    line({header, header + 6});
    std::vector<std::string> rule;
    for (size_t c = 0; c < 6; ++c) rule.push_back(std::string(width[c], '-'));
    line(rule);
    for (const auto& row : cells) line(row);
    std::cout << "\nfloors:\n";
    for (const Entry& e : rows)
        if (!e.info.floorText.empty()) std::cout << "  " << e.info.name << ": " << e.info.floorText << "\n";
}

void writeJson(const std::string& path, const std::vector<Entry>& rows, const std::vector<Result>& results) {
    std::ofstream out(path);
    out << "[\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Entry& e = rows[i];
        const Result& r = results[i];
        out << "  {\"name\": " << jsonString(e.info.name) << ", \"value\": " << jsonNumber(r.value)
            << ", \"floor\": " << jsonNumber(r.floor) << ", \"ratio\": " << jsonNumber(r.ratio)
            << ", \"unit\": " << jsonString(e.info.unit) << ", \"spread\": " << jsonNumber(r.valueSpread)
            << ", \"target\": " << jsonString(targetText(e)) << ", \"status\": " << jsonString(r.status)
            << ", \"note\": " << jsonString(r.note) << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    out << "]\n";
    // A failed open leaves the stream in its failed state through the writes, so this one check
    // covers it as well.
    if (!out) std::cerr << "cannot write " << path << "\n";
}

// The one-minute load average: the figures mean most on an idle machine.
std::string loadAverage() {
    // Where this Linux file cannot be read, first stays empty and the answer is "unknown".
    std::ifstream in("/proc/loadavg");
    std::string first;
    in >> first;
    return first.empty() ? "unknown" : first;
}

}  // namespace

int defaultRepetitions() { return gRepetitions; }
bool quick() { return gQuick; }

void timedRow(RowInfo info, Body floor, Body subject, TimedOptions options) {
    Entry& e = add(std::move(info), Kind::Timed);
    e.scale = options.scale;
    const int reps = options.repetitions > 0 ? options.repetitions : gRepetitions;
    // Registration order is run order, so this yields floor, subject, floor, subject.
    // Repetitions(1) on the run leaves the repeating to this loop, which would otherwise not
    // alternate the sides.
    for (int rep = 0; rep < reps; ++rep) {
        for (const char* side : {"floor", "subject"}) {
            const Body& body = std::strcmp(side, "floor") == 0 ? floor : subject;
            benchmark::RegisterBenchmark(runName(e.info.name, side, rep).c_str(),
                                         [body](benchmark::State& state) { body(state); })
                ->MinTime(options.minTime)
                ->Repetitions(1)
                ->UseRealTime()
                ->Unit(benchmark::kNanosecond);
        }
    }
}

void measuredRow(RowInfo info, std::function<double()> floor, std::function<double()> subject, int repetitions) {
    Entry& e = add(std::move(info), Kind::Paired);
    // The index is captured rather than e, because rows added later may move the entries before
    // the benchmark runs.
    const size_t index = entries().size() - 1;
    const int reps = repetitions > 0 ? repetitions : gRepetitions;
    for (int rep = 0; rep < reps; ++rep) {
        for (bool isFloor : {true, false}) {
            auto fn = isFloor ? floor : subject;
            benchmark::RegisterBenchmark(runName(e.info.name, isFloor ? "floor" : "subject", rep).c_str(),
                                         [fn, index, isFloor](benchmark::State& state) {
                                             // Iterations(1) makes this loop run once, so each run
                                             // adds one sample. The figure is what fn returns;
                                             // Google Benchmark's own timing of the body is not
                                             // used.
                                             for (auto _ : state) {
                                                 Entry& row = entries()[index];
                                                 (isFloor ? row.floors : row.values).push_back(fn());
                                             }
                                         })
                ->Iterations(1)
                ->Repetitions(1)
                ->UseRealTime();
        }
    }
}

void measuredRow(RowInfo info, std::function<Measurement()> measure) {
    add(std::move(info), Kind::Single);
    const size_t index = entries().size() - 1;
    benchmark::RegisterBenchmark(entries()[index].info.name.c_str(),
                                 [measure, index](benchmark::State& state) {
                                     for (auto _ : state) entries()[index].single = measure();
                                 })
        ->Iterations(1)
        ->Repetitions(1)
        ->UseRealTime();
}

void derivedRow(RowInfo info, std::function<std::optional<Measurement>(const Lookup&)> derive) {
    // Nothing is registered with Google Benchmark; resultOf calls derive after the runs are over.
    add(std::move(info), Kind::Derived).derive = std::move(derive);
}

void pendingRow(RowInfo info, std::string note) { add(std::move(info), Kind::Pending).note = std::move(note); }

}  // namespace bench

int main(int argc, char** argv) {
    // The memory probe starts this same binary again with its own flag. It is answered first, so
    // that the child neither sets up rows nor has its flag rejected below.
    if (int status = 0; bench::runProbe(argc, argv, status)) return status;

    std::string jsonPath;
    bool verbose = false;
    // The program name stays first, as Initialize expects. The suite's own flags are kept out of
    // this list, since they would be reported as unrecognized.
    std::vector<char*> rest{argv[0]};
    // The offsets 7 and 14 are the lengths of the prefixes and must change with them. A count that
    // is not a number reads as 0 and is raised to 1.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--json=", 0) == 0)
            jsonPath = a.substr(7);
        else if (a.rfind("--repetitions=", 0) == 0)
            bench::gRepetitions = std::max(1, std::atoi(a.c_str() + 14));
        else if (a == "--quick")
            bench::gQuick = true;
        else if (a == "--verbose")
            verbose = true;
        else
            rest.push_back(argv[i]);
    }
    // Done after the loop so that the order of the flags does not matter. It is a cap:
    // --repetitions=2 with --quick stays at 2.
    if (bench::gQuick) bench::gRepetitions = std::min(bench::gRepetitions, 3);
    int restCount = static_cast<int>(rest.size());
    // Removes the flags it knows and lowers restCount; whatever is left over ends the program with
    // status 2.
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;

    bench::addAllRows();
    // Read after the rows are set up but before the first run, so it shows the load the benchmarks
    // started under.
    const std::string loadBefore = bench::loadAverage();
    bench::RowReporter reporter(verbose);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::vector<bench::Entry>& rows = bench::entries();
    std::vector<bench::Result> results;
    std::map<std::string, bench::Result> done;
    for (const bench::Entry& e : rows) {
        results.push_back(bench::resultOf(e, done));
        // Stored before the next row is computed, which is what lets a derived row look this one
        // up.
        done[e.info.name] = results.back();
    }
    bench::printTable(rows, results);
    std::cout << "\nmachine: " << std::thread::hardware_concurrency() << " cores, load average " << loadBefore
              << " at the start, " << bench::loadAverage() << " at the end\n";
    if (!jsonPath.empty()) bench::writeJson(jsonPath, rows, results);
    return 0;
}
