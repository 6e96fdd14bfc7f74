#pragma once

#include "core/ApplicationQuitting.h"
#include "core/BaseBehaviour.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"

#include <memory>

namespace Core
{

// Base of every manager: one live instance per type T, found or created on first use, kept
// across scene changes, set up by Init exactly once per instance, never created while the
// application quits. An instance made after the registered one was destroyed is a new instance
// and runs Init once, exactly as the first did.
//
// A subclass that overrides OnCreate calls MonoSingleton<T>::OnCreate() first and stops when
// IsDestroyed() is then true (it was a duplicate).
template <class T>
class MonoSingleton : public BaseBehaviour
{
public:
    static T* Instance();
    // The game's subclass U of a framework singleton T, typed as U (null when T came first).
    template <class U>
    static U* GetTypedInstance();
    // Does nothing: Instance()->Touch() forces creation and set-up at a chosen moment.
    void Touch() {}

    static bool IsQuittingType() { return State().Quitting(); }
    static bool IsInitialised() { return State().Initialised(); }

protected:
    virtual void Init() = 0;
    void OnCreate() override;
    void OnAppQuit() override;

private:
    // Shared by all users of one T. The engine's generation scopes it, so a test that resets
    // the engine starts with a fresh singleton.
    struct SharedState
    {
        Platform::Ref<T> instance;
        uint64_t generation = 0;
        bool isInitialized = false;
        std::shared_ptr<ApplicationQuitting> isQuitting = std::make_shared<ApplicationQuitting>();

        void Sync()
        {
            uint64_t current = Platform::Engine::Get().Generation();
            if (generation != current)
            {
                generation = current;
                instance.Reset();
                isInitialized = false;
                isQuitting->quitting = false;
            }
        }
        // An instance that was set up and has since been destroyed is forgotten with its
        // set-up: the next one is a new instance and runs Init once, as the first did.
        void ForgetDestroyed()
        {
            if (isInitialized && instance.Get() == nullptr)
            {
                instance.Reset();
                isInitialized = false;
            }
        }
        bool Initialised()
        {
            Sync();
            ForgetDestroyed();
            return isInitialized;
        }
        bool Quitting()
        {
            Sync();
            return isQuitting->quitting || Platform::Engine::Get().IsQuitting();
        }
    };

    static SharedState& State()
    {
        static SharedState state;
        state.Sync();
        state.ForgetDestroyed();
        return state;
    }

    static void RunInit(T* instance) { static_cast<MonoSingleton<T>*>(instance)->Init(); }
};

template <class T>
T* MonoSingleton<T>::Instance()
{
    SharedState& state = State();
    if (state.instance.Get() == nullptr && !state.Quitting())
    {
        T* found = Platform::Engine::Get().FindComponentOfType<T>();
        if (found != nullptr)
        {
            state.instance = found;
        }
        else
        {
            Platform::SceneObject* object = Platform::SceneObject::Create(DottedTypeName(typeid(T)));
            T* created = object->AddComponent<T>();
            if (state.instance.Get() == nullptr && !created->IsDestroyed())
            {
                state.instance = created;
            }
        }
        T* instance = state.instance.Get();
        if (instance != nullptr && !state.isInitialized)
        {
            instance->Object()->SetPersistent(true);
            state.isInitialized = true;
            RunInit(instance);
        }
    }
    return state.instance.Get();
}

template <class T>
template <class U>
U* MonoSingleton<T>::GetTypedInstance()
{
    SharedState& state = State();
    if (state.instance.Get() == nullptr)
    {
        U* found = Platform::Engine::Get().FindComponentOfType<U>();
        if (found != nullptr)
        {
            state.instance = found;
            if (!state.isInitialized)
            {
                state.isInitialized = true;
                RunInit(found);
            }
            // Kept across scene changes on this path too, so the instance never dies with a scene.
            found->Object()->SetPersistent(true);
        }
        else if (!state.Quitting())
        {
            Platform::SceneObject* object = Platform::SceneObject::Create(DottedTypeName(typeid(U)));
            U* created = object->template AddComponent<U>();
            if (state.instance.Get() == nullptr && !created->IsDestroyed())
            {
                state.instance = created;
            }
        }
    }
    return dynamic_cast<U*>(state.instance.Get());
}

template <class T>
void MonoSingleton<T>::OnCreate()
{
    BaseBehaviour::OnCreate();
    SharedState& state = State();
    T* self = dynamic_cast<T*>(this);
    T* registered = state.instance.Get();
    if (registered == nullptr)
    {
        state.instance = self;
    }
    else if (registered != self)
    {
        Platform::Engine::Get().Destroy(this);
        return;
    }
    if (!state.isInitialized)
    {
        Object()->SetPersistent(true);
        state.isInitialized = true;
        Init();
    }
}

template <class T>
void MonoSingleton<T>::OnAppQuit()
{
    BaseBehaviour::OnAppQuit();
    State().isQuitting->quitting = true;
}

} // namespace Core
