#pragma once

// Files read on the pool (-j) of a run that needs no header database, each file's reading handed
// back on the calling thread in the order given, as run_over_images does for the runs that read
// one: only the calling thread writes to standard output or error, to a file or to the journal.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/batch/batch.hpp"
#include "app/batch/ordered_work.hpp"
#include "files/checksums.hpp"

namespace tolvane {

// read_one for each file, on up to jobs threads (0: one per processor online; 1: in turn, here,
// and read_one is told so), up to in_flight_per_worker files each ahead of the one handed on;
// then act for each, here, in order, until one returns false. run counts the files as they go.
template <typename Reading>
void read_files_in_order(
    const std::vector<std::string>& files, unsigned jobs, std::size_t in_flight_per_worker, batch_run& run,
    const std::function<Reading(const std::string& path, checksummer& sums, bool here)>& read_one,
    const std::function<bool(const std::string& path, Reading& read, checksummer& sums)>& act) {
    ordered_work pool(threads_for(jobs, files.size()), [&run](std::size_t done) { run.files_done(done); },
                      in_flight_per_worker);
    // The workers' own, and one more here (the first, when all is done here).
    const std::vector<std::unique_ptr<checksummer>> sums = checksummers(pool.workers() + (pool.is_inline() ? 0 : 1));
    checksummer& here = *sums.back();
    const bool here_too = pool.is_inline();
    bool stopped = false;
    for (const std::string& path : files) {
        if (stopped) break;
        if (here_too) run.next_file();
        const auto read = std::make_shared<Reading>();
        pool.add([read, &path, &read_one, &sums, here_too](std::size_t worker) {
                     *read = read_one(path, *sums[worker], here_too);
                 },
                 [read, &path, &act, &here, &run, &stopped, here_too] {
                     // Once one has stopped the run, those read meanwhile are left as they are.
                     if (stopped) return;
                     if (!here_too) run.begin_file();
                     stopped = !act(path, *read, here);
                 });
    }
    pool.finish();
}

}  // namespace tolvane
