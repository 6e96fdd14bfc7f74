/*
 * Keeps one process-wide list of drawer functions and runs them against whichever GUI is passed
 * in. Adding a drawer gives a handle, by which both removal and the check for drawers removed
 * during a pass find it again.
 */
#include "platform/ImmediateGui.h"

#include "platform/Log.h"

#include <exception>
#include <utility>

namespace Platform
{

namespace
{

struct DrawerState
{
    // Counts up and is not reused, so an old handle cannot remove a later drawer.
    uint64_t nextHandle = 1;
    std::vector<std::pair<uint64_t, ImmediateGui::Drawer>> drawers;
};

DrawerState& Drawers()
{
    static DrawerState state;
    return state;
}

} // namespace

uint64_t ImmediateGui::AddDrawer(Drawer drawer)
{
    DrawerState& state = Drawers();
    uint64_t handle = state.nextHandle++;
    state.drawers.emplace_back(handle, std::move(drawer));
    return handle;
}

void ImmediateGui::RemoveDrawer(uint64_t handle)
{
    auto& drawers = Drawers().drawers;
    for (auto it = drawers.begin(); it != drawers.end(); ++it)
    {
        if (it->first == handle)
        {
            drawers.erase(it);
            return;
        }
    }
}

size_t ImmediateGui::DrawerCount()
{
    return Drawers().drawers.size();
}

void ImmediateGui::RunPass(ImmediateGui& gui)
{
    // A drawer may add or remove drawers while it runs: the pass goes over a copy, and skips
    // the drawers removed since it began.
    std::vector<std::pair<uint64_t, Drawer>> drawers = Drawers().drawers;
    // A drawer added during the pass first runs in the next one. The copy also keeps a function
    // alive while it removes itself.
    for (auto& entry : drawers)
    {
        bool registered = false;
        for (const auto& live : Drawers().drawers)
        {
            registered = registered || live.first == entry.first;
        }
        if (!registered)
        {
            continue;
        }
        // A drawer that throws is logged and does not keep the later ones from running.
        try
        {
            entry.second(gui);
        }
        catch (const std::exception& e)
        {
            Log::Error(std::string("GUI pass failed: ") + e.what());
        }
        catch (...)
        {
            Log::Error("GUI pass failed: unknown exception");
        }
        gui.DrawerDone();
    }
}

} // namespace Platform
