#pragma once

// A thread for benchmarks that start threads inside the timed loop. std::thread allocates its start
// record through the program's operator new, which is the engine's; this one takes it from the C
// library, so a reference's figures hold nothing of the engine's allocators. Joined by join() or the
// destructor.

#include <pthread.h>

#include <cstdlib>
#include <new>
#include <utility>

class CLibraryThread
{
public:
    template <typename Function>
    explicit CLibraryThread(Function function)
    {
        using Record = Start<Function>;
        void* memory = std::malloc(sizeof(Record));
        if (memory == nullptr)
            throw std::bad_alloc();
        Record* record = new (memory) Record(std::move(function));
        if (pthread_create(&m_Thread, nullptr, &Record::Run, record) != 0)
        {
            record->~Record();
            std::free(memory);
            throw std::bad_alloc();
        }
        m_Joinable = true;
    }
    CLibraryThread(CLibraryThread&& other) noexcept
        : m_Thread(other.m_Thread), m_Joinable(std::exchange(other.m_Joinable, false))
    {
    }
    CLibraryThread(const CLibraryThread&) = delete;
    CLibraryThread& operator=(const CLibraryThread&) = delete;
    CLibraryThread& operator=(CLibraryThread&&) = delete;
    ~CLibraryThread() { join(); }

    void join()
    {
        if (m_Joinable)
            pthread_join(m_Thread, nullptr);
        m_Joinable = false;
    }

private:
    template <typename Function>
    struct Start
    {
        explicit Start(Function f) : function(std::move(f)) {}
        Function function;
        static void* Run(void* argument)
        {
            Start* record = static_cast<Start*>(argument);
            record->function();
            record->~Start();
            std::free(record);
            return nullptr;
        }
    };

    pthread_t m_Thread{};
    bool m_Joinable = false;
};
