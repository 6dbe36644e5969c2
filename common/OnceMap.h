#pragma once

#include <QHash>

#include <future>
#include <mutex>
#include <shared_mutex>

namespace TCommon {

// Values made once per key for threads that ask at the same time: the first
// thread to ask for a key makes its value, the others wait for it. Nothing
// is dropped; the map lives as long as the work it serves.
template<class Key, class Value>
class OnceMap
{
public:
    // The key's value, made by make() when no thread has asked for it yet.
    template<class Make>
    Value value(const Key& key, const Make& make)
    {
        std::shared_future<Value> known;
        {
            const std::shared_lock<std::shared_mutex> reading(m_lock);
            known = m_values.value(key);
        }
        std::promise<Value> making;
        if (!known.valid()) {
            const std::lock_guard<std::shared_mutex> writing(m_lock);
            const auto found = m_values.constFind(key);
            if (found != m_values.constEnd())
                known = found.value();
            else
                m_values.insert(key, making.get_future().share());
        }
        if (known.valid())
            return known.get();
        const Value made = make();
        making.set_value(made);
        return made;
    }

private:
    std::shared_mutex m_lock;
    QHash<Key, std::shared_future<Value>> m_values;
};

} // namespace TCommon
