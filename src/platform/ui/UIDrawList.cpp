/*
 * Collects the frame's UI items and their triangles, and groups them into draw calls. Add appends
 * to one shared vertex array, and each item remembers its range in it. Batches then walks the
 * items in drawing order and joins neighbours only, so overlapping elements keep their order.
 */
#include "platform/ui/UIDrawList.h"

namespace Platform
{

void UIDrawList::Clear()
{
    m_items.clear();
    m_vertices.clear();
}

void UIDrawList::Add(Item item, const std::vector<UIVertex>& vertices)
{
    // The range starts at the current end, so it must be taken before the vertices are appended.
    item.firstVertex = m_vertices.size();
    item.vertexCount = vertices.size();
    m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
    m_items.push_back(std::move(item));
}

std::vector<UIDrawList::Batch> UIDrawList::Batches() const
{
    std::vector<Batch> batches;
    for (const Item& item : m_items)
    {
        // Items without triangles are left out of the batches but can still be found by name.
        if (item.vertexCount == 0)
        {
            continue;
        }
        const std::shared_ptr<Texture2D>& texture = item.texture;
        if (!batches.empty())
        {
            Batch& last = batches.back();
            const bool sameClip = last.clipped == item.clipped && (!item.clipped || last.clip == item.clip);
            // Untextured vertices (uv below 0) draw in any batch, so a plain rectangle joins
            // whatever texture the batch has.
            const bool textureFits = !texture || !last.texture || last.texture == texture;
            // A batch is one unbroken vertex range, so the item must begin where the batch ends.
            if (textureFits && sameClip && last.camera == item.camera
                && last.firstVertex + last.vertexCount == item.firstVertex)
            {
                // A batch begun by plain rectangles takes the first texture that joins it:
                // rectangle, image A, rectangle make one batch, and image B starts another.
                if (!last.texture)
                {
                    last.texture = texture;
                }
                last.vertexCount += item.vertexCount;
                continue;
            }
        }
        batches.push_back(Batch{texture, item.clipped, item.clip, item.camera, item.firstVertex, item.vertexCount});
    }
    return batches;
}

const UIDrawList::Item* UIDrawList::Find(const std::string& name) const
{
    for (const Item& item : m_items)
    {
        if (item.name == name)
        {
            // Points into the item list, so it holds only until the list is next changed.
            return &item;
        }
    }
    return nullptr;
}

std::vector<const UIDrawList::Item*> UIDrawList::FindAll(const std::string& name) const
{
    std::vector<const Item*> found;
    for (const Item& item : m_items)
    {
        if (item.name == name)
        {
            found.push_back(&item);
        }
    }
    return found;
}

} // namespace Platform
