#pragma once

#include "PackageUnpacker.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// A package being unpacked into its folder while its document is already
// read: a file is written when a reader asks for it (fetch), the rest on a
// thread of its own once started. Known by its folder while it lives; going
// stops the writing between two entries.
class BackgroundUnpack
{
public:
    // Checks the package (result()), or takes the check prepare started for
    // it when the file has not changed since; nothing is written yet.
    static std::shared_ptr<BackgroundUnpack> open(const QString& packagePath, const QString& folder);
    // Starts checking the package on a thread of its own for the next open
    // of the same path; one such check at a time.
    static void prepare(const QString& packagePath);
    ~BackgroundUnpack();
    BackgroundUnpack(const BackgroundUnpack&) = delete;
    BackgroundUnpack& operator=(const BackgroundUnpack&) = delete;

    ZipTool::Result result() const;
    // Starts writing the entries not written yet; once.
    void start();
    // Starts and waits until every entry is written or one failed.
    ZipTool::Result wait();

    // Writes the file now when it belongs to a package being unpacked.
    static void fetch(const QString& file);
    // Waits for the unpack of folder; Result() when there is none.
    static ZipTool::Result waitFor(const QString& folder);
    static void startFor(const QString& folder);

private:
    BackgroundUnpack(const QString& packagePath, const QString& folder);
    static std::shared_ptr<BackgroundUnpack> find(const QString& path, QString* relative);
    static std::unique_ptr<PackageUnpacker> checked(const QString& packagePath);
    void run();

    const QString m_folder;
    std::unique_ptr<PackageUnpacker> m_unpacker;
    std::atomic_bool m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_started = false;
    bool m_done = false;
    std::thread m_thread;
};
