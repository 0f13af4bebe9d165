#pragma once

#include <unistd.h>

#include <QTemporaryFile>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/PrintedLines.h"

namespace com::kelto::starter::sample {

// What the process prints to its standard output while it lives.
class PrintedOutput {
public:
    PrintedOutput() {
        file_.open();
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(file_.handle(), STDOUT_FILENO);
    }
    ~PrintedOutput() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    PrintedOutput(const PrintedOutput&) = delete;
    PrintedOutput& operator=(const PrintedOutput&) = delete;

    std::vector<std::string> lines() {
        std::fflush(stdout);
        file_.seek(0);
        return ::kelto::test::printedLines(file_.readAll().toStdString());
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

}  // namespace com::kelto::starter::sample
