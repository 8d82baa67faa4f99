// A test's plan of file faults: it records the file calls of an operation and makes the n-th
// call of one kind fail with an error, or every staging file of a folder refuse creation, as a
// folder closed to new files does.
#pragma once

#include "platform/sys/FileFaults.h"

#include <cerrno>
#include <map>
#include <string>
#include <vector>

class FileFaultPlan final : public FileFaults {
public:
    struct Call {
        FileCall call;
        std::string path;
    };

    FileFaultPlan() : m_Before(SetFileFaults(this)) {}
    ~FileFaultPlan() override { SetFileFaults(m_Before); }
    FileFaultPlan(const FileFaultPlan&) = delete;
    FileFaultPlan& operator=(const FileFaultPlan&) = delete;

    // The call'th call (from 0) of the kind fails with error.
    void FailAt(FileCall kind, int index, int error) {
        m_Kind = kind;
        m_Index = index;
        m_Error = error;
    }
    // Staging files below the folder cannot be created (error EACCES or EROFS).
    void CloseFolder(const std::string& folder, int error) {
        m_Closed = folder;
        m_ClosedError = error;
    }

    int Check(FileCall call, const std::string& path) override {
        if (!m_Closed.empty() && call == FileCall::Create && path.rfind(m_Closed, 0) == 0 &&
            path.find("/~red") != std::string::npos)
            return m_ClosedError;
        calls.push_back({call, path});
        const int index = m_Counts[call]++;
        if (call == m_Kind && index == m_Index) {
            hit = calls.back();
            fired = true;
            return m_Error;
        }
        return 0;
    }
    int Count(FileCall kind) const {
        auto it = m_Counts.find(kind);
        return it == m_Counts.end() ? 0 : it->second;
    }

    std::vector<Call> calls;
    bool fired = false;
    Call hit{FileCall::Create, {}};

private:
    FileFaults* m_Before;
    std::map<FileCall, int> m_Counts;
    FileCall m_Kind = FileCall::Create;
    int m_Index = -1;
    int m_Error = 0;
    std::string m_Closed;
    int m_ClosedError = 0;
};
