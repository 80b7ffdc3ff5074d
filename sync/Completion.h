#pragma once
// A completion that is called exactly once: the first call wins, later ones do nothing, and when
// the last copy is dropped uncalled (a thread stopped, a path that forgot it) it is called with
// the fallback arguments. Copies share one state.
//
// Thread contract: call from any thread; the fallback runs on the thread that drops the last copy.
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

namespace cloud {

template <class... Args> class Completion
{
public:
    Completion() = default;
    Completion(std::function<void(Args...)> fn, std::tuple<std::decay_t<Args>...> fallback)
        : m_state(std::make_shared<State>(std::move(fn), std::move(fallback)))
    {
    }
    void operator()(Args... args) const
    {
        if (m_state)
            m_state->call(std::forward<Args>(args)...);
    }

private:
    struct State
    {
        State(std::function<void(Args...)> f, std::tuple<std::decay_t<Args>...> fb)
            : fn(std::move(f))
            , fallback(std::move(fb))
        {
        }
        ~State()
        {
            if (fn)
                std::apply(fn, fallback);
        }
        void call(Args... args)
        {
            std::function<void(Args...)> once;
            {
                std::lock_guard lock(mutex);
                once.swap(fn);
            }
            if (once)
                once(std::forward<Args>(args)...);
        }
        std::mutex mutex;
        std::function<void(Args...)> fn;
        std::tuple<std::decay_t<Args>...> fallback;
    };
    std::shared_ptr<State> m_state;
};

} // namespace cloud
