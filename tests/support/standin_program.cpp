// A stand-in for the outside programs Tolvara starts (add-on modules, the
// content-analysis program, tools). Copied under whatever name a test
// needs; TOLVARA_STANDIN_MODE picks what it does:
//   module   checks INPUT.TXT of the current folder (the header's counts
//            against the lines, the names line; exit 2 on a mismatch), then
//            copies the files of TOLVARA_STANDIN_FIXTURES here
//   echo     appends its current folder and arguments, one a line, to
//            TOLVARA_STANDIN_LOG, and whether argument 1 is a file that
//            opens for writing ("no file" when it names none);
//            then copies the fixtures as "module" does
//   garbage  writes random bytes into every answer file
//   silent   writes nothing
//   exit3    copies the fixtures, then exits with 3
//   hang     starts a child that sleeps too, logs both ids, sleeps
//   mvsp     plays the multivariate program (standin_mvsp.cpp)
//   factor, factor-garbage   the factor-analysis program (standin_factor.cpp)
//   item     the item-analysis program (standin_item.cpp)
// Only the C++ library: no shell or interpreter is needed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

int RunFactorStandIn(const std::string &mode, int argc, char **argv);  // standin_factor.cpp
int RunItemStandIn(int argc, char **argv);                             // standin_item.cpp

namespace {

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

void copyFixtures()
{
    const std::string from = env("TOLVARA_STANDIN_FIXTURES");
    if (from.empty() || !fs::is_directory(from))
        return;
    for (const auto &entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), fs::current_path() / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
}

std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == '\t') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

// 0 when INPUT.TXT is sound: CR LF lines, a header of at least 25
// characters "x\ty\tcases\trun", a names line with x + y (+ RECNO) names
// each followed by a tab, and as many data lines as the header counts.
int checkInput()
{
    std::ifstream in("INPUT.TXT", std::ios::binary);
    if (!in)
        return 2;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return 2;  // every line ends with CR LF
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.size() < 2 || lines[0].size() < 25)
        return 2;
    const std::vector<std::string> header = splitTabs(lines[0]);
    if (header.size() != 4)
        return 2;
    const int x = std::atoi(header[0].c_str()), y = std::atoi(header[1].c_str());
    const int cases = std::atoi(header[2].c_str());
    std::vector<std::string> names = splitTabs(lines[1]);
    if (names.back() != "")
        return 2;
    names.pop_back();
    const int recno = !names.empty() && names[0] == "RECNO" ? 1 : 0;
    if (static_cast<int>(names.size()) != x + y + recno)
        return 2;
    if (static_cast<int>(lines.size()) - 2 != cases)
        return 2;
    for (std::size_t i = 2; i < lines.size(); ++i)
        if (static_cast<int>(splitTabs(lines[i]).size()) != x + y + recno + 1)
            return 2;
    return 0;
}

} // namespace

int RunMvspStandIn(int argc, char **argv);  // standin_mvsp.cpp

int main(int argc, char **argv)
{
    const std::string mode = env("TOLVARA_STANDIN_MODE");
    if (mode == "mvsp")
        return RunMvspStandIn(argc, argv);
    if (mode.rfind("factor", 0) == 0)
        return RunFactorStandIn(mode, argc, argv);
    if (mode == "item")
        return RunItemStandIn(argc, argv);
    if (mode == "module") {
        if (const int rc = checkInput())
            return rc;
        copyFixtures();
        return 0;
    }
    if (mode == "echo") {
        std::ofstream log(env("TOLVARA_STANDIN_LOG"), std::ios::app);
        log << fs::current_path().string() << "\n";
        for (int i = 1; i < argc; ++i)
            log << argv[i] << "\n";
        if (argc > 1 && fs::is_regular_file(argv[1])) {
            std::ofstream probe(argv[1], std::ios::app | std::ios::binary);
            log << (probe ? "opened" : "not opened") << "\n";
        } else {
            log << "no file\n";
        }
        copyFixtures();
        return 0;
    }
    if (mode == "garbage") {
        std::mt19937 random(12345);
        for (const char *name : {"OUTPUT.TXT", "PLOTFILE.TXT", "RESPLOT.TXT", "SAVEDATA.TXT", "LEXOMIND.OUT"}) {
            std::ofstream out(name, std::ios::binary);
            for (int i = 0; i < 4000; ++i)
                out.put(static_cast<char>(random() & 0xFF));
        }
        return 0;
    }
    if (mode == "exit3") {
        copyFixtures();
        return 3;
    }
    if (mode == "hang") {
        const pid_t child = fork();
        if (child == 0) {
            for (;;)
                pause();
        }
        std::ofstream log(env("TOLVARA_STANDIN_LOG"));
        log << getpid() << "\n" << child << "\n";
        log.close();
        for (;;)
            pause();
    }
    return 0;  // silent
}
