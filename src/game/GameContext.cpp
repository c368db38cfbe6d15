/*
 * Keeps the live contexts as a list linked through _previous, newest first, with current at its
 * head. The process's own context never joins the list; Current() falls back to it when the list
 * is empty.
 */
#include "game/GameContext.h"

namespace tumblix {
namespace {
GameContext* current = nullptr;
}  // namespace

GameContext::GameContext() : _run(std::make_unique<platform::RunContext>()) {
    _previous = current;
    current = this;
}

GameContext::~GameContext() {
    if (current == this) {
        current = _previous;
    } else {
        // Contexts may die out of order: with A, B and C made in turn, destroying B links C to A.
        for (GameContext* c = current; c; c = c->_previous)
            if (c->_previous == this) c->_previous = _previous;
    }
}

GameContext& GameContext::Process() {
    static GameContext process{ProcessTag{}};
    return process;
}

GameContext& GameContext::Current() { return current ? *current : Process(); }

void GameContext::Reset() {
    run().Reset();
    services = nullptr;
    infinityMode = false;
}

}  // namespace tumblix
