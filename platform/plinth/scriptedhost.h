#pragma once
// A host for tests: each operation answers from its own queue of scripted
// steps (an answer or a throw with an exact text, each after an optional
// delay), then from its standing step. Every call is logged. Thread-safe:
// the recognition pool calls it from four threads at once.
#include "functionobject.h"

#include <QString>

#include <deque>
#include <mutex>
#include <vector>

namespace plinth {

class ScriptedHost : public HostServices {
public:
    enum class Op { CheckToken, GetFunNum, GetFunctionToken, EachFunctionNum, FunctionLog };

    struct Call {
        Op op;
        Token token;
        QString kind;       // "OCR" of GetFunNum / EachFunctionNum
        int number = 0;     // the 4 of GetFunctionToken
        UsageRecord record; // FunctionLog
    };

    // Standing steps: CheckToken true, GetFunNum 0, GetFunctionToken the
    // empty text, EachFunctionNum 0, FunctionLog nothing.
    ScriptedHost();

    // Queues one answer (GetFunctionToken answers its text form, "" for no
    // value; FunctionLog ignores the value).
    void answer(Op op, const HostAnswer& value, int delayMs = 0);
    // Queues one throw of HostError with this text.
    void fail(Op op, const QString& text, int delayMs = 0);
    // The step used once the queue is empty.
    void answerAlways(Op op, const HostAnswer& value, int delayMs = 0);
    void failAlways(Op op, const QString& text, int delayMs = 0);

    std::vector<Call> calls() const;
    std::vector<Call> calls(Op op) const;
    int callCount(Op op) const;
    // Scripted steps still queued for the operation.
    int pending(Op op) const;

    HostAnswer CheckToken(const Token& token) override;
    HostAnswer GetFunNum(const QString& kind, const Token& token) override;
    QString GetFunctionToken(const Token& token, int number) override;
    HostAnswer EachFunctionNum(const QString& kind, const Token& token) override;
    void FunctionLog(const UsageRecord& record) override;

private:
    struct Step {
        HostAnswer value;
        bool throws = false;
        QString error;
        int delayMs = 0;
    };
    static constexpr int kOps = 5;

    HostAnswer run(Call call);

    mutable std::mutex lock_;
    std::deque<Step> queue_[kOps];
    Step standing_[kOps];
    std::vector<Call> calls_;
};

}  // namespace plinth
