// Stands in for the document opener in the window tests: appends its arguments,
// one a line, to the file named by QV_FAKE_OPENER_LOG, and ends with the exit
// status in QV_FAKE_OPENER_STATUS (0 when unset).
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    const char* log = std::getenv("QV_FAKE_OPENER_LOG");
    if (!log) return 2;
    {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    const char* status = std::getenv("QV_FAKE_OPENER_STATUS");
    return status ? std::atoi(status) : 0;
}
