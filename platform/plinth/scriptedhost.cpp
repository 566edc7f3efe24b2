/*
 * Plays back prepared answers and failures in place of a real host. The service methods pack their
 * arguments into a Call and pass it to run, which picks the step, logs the call, waits, then
 * throws or answers. Steps are kept in arrays indexed by Op, so a new Op value needs kOps raised
 * with it. One lock guards the queues, the standing steps and the log.
 */
#include "scriptedhost.h"

#include <chrono>
#include <thread>

namespace plinth {

// FunctionLog keeps its default Step, which neither throws nor waits.
ScriptedHost::ScriptedHost() {
    standing_[int(Op::CheckToken)].value = HostAnswer::fromBool(true);
    standing_[int(Op::GetFunNum)].value = HostAnswer::fromNumber(0);
    standing_[int(Op::GetFunctionToken)].value = HostAnswer::fromText(QString());
    standing_[int(Op::EachFunctionNum)].value = HostAnswer::fromNumber(0);
}

void ScriptedHost::answer(Op op, const HostAnswer& value, int delayMs) {
    std::lock_guard<std::mutex> g(lock_);
    queue_[int(op)].push_back(Step{value, false, QString(), delayMs});
}

void ScriptedHost::fail(Op op, const QString& text, int delayMs) {
    std::lock_guard<std::mutex> g(lock_);
    // The empty HostAnswer is never handed out, since run throws before it reaches the value.
    queue_[int(op)].push_back(Step{HostAnswer(), true, text, delayMs});
}

void ScriptedHost::answerAlways(Op op, const HostAnswer& value, int delayMs) {
    std::lock_guard<std::mutex> g(lock_);
    // Replaces the standing step, whether answer or failure; steps already queued still go first.
    standing_[int(op)] = Step{value, false, QString(), delayMs};
}

void ScriptedHost::failAlways(Op op, const QString& text, int delayMs) {
    std::lock_guard<std::mutex> g(lock_);
    standing_[int(op)] = Step{HostAnswer(), true, text, delayMs};
}

std::vector<ScriptedHost::Call> ScriptedHost::calls() const {
    std::lock_guard<std::mutex> g(lock_);
    return calls_;
}

std::vector<ScriptedHost::Call> ScriptedHost::calls(Op op) const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.op == op)
            out.push_back(c);
    return out;
}

int ScriptedHost::callCount(Op op) const {
    std::lock_guard<std::mutex> g(lock_);
    int n = 0;
    for (const Call& c : calls_)
        n += c.op == op;
    return n;
}

int ScriptedHost::pending(Op op) const {
    std::lock_guard<std::mutex> g(lock_);
    return int(queue_[int(op)].size());
}

// With A and B queued and S standing, three calls get A, B and S, and later ones S again.
HostAnswer ScriptedHost::run(Call call) {
    Step step;
    {
        std::lock_guard<std::mutex> g(lock_);
        std::deque<Step>& q = queue_[int(call.op)];
        if (q.empty()) {
            step = standing_[int(call.op)];
        } else {
            step = q.front();
            q.pop_front();
        }
        // Logged under the same lock that picks the step, so log order matches step order. Calls
        // still waiting or about to throw are counted too. The move comes last because call.op is
        // read above.
        calls_.push_back(std::move(call));
    }
    // The wait runs outside the lock so that concurrent callers overlap.
    if (step.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
    if (step.throws)
        throw HostError(step.error);
    return step.value;
}

HostAnswer ScriptedHost::CheckToken(const Token& token) { return run(Call{Op::CheckToken, token, {}, 0, {}}); }

HostAnswer ScriptedHost::GetFunNum(const QString& kind, const Token& token) {
    return run(Call{Op::GetFunNum, token, kind, 0, {}});
}

QString ScriptedHost::GetFunctionToken(const Token& token, int number) {
    const HostAnswer a = run(Call{Op::GetFunctionToken, token, {}, number, {}});
    return a.isNone() ? QString() : a.text();
}

HostAnswer ScriptedHost::EachFunctionNum(const QString& kind, const Token& token) {
    return run(Call{Op::EachFunctionNum, token, kind, 0, {}});
}

void ScriptedHost::FunctionLog(const UsageRecord& record) {
    // The answer is dropped, but a scripted failure still throws from here.
    run(Call{Op::FunctionLog, record.token, {}, 0, record});
}

}  // namespace plinth
