/*
 * Implements a numbered ball: its value, its look and its merging with other balls. The value is
 * held twice, as the number _index and as its power of two logNumber (8 and 3), and code that
 * changes one must change the other. SetUp derives whatever the scene left unset, ChangeLogNumber
 * sets both and redraws, and OnMerge doubles the value at once but leaves the look to FinishMerge,
 * after a short tween. In endless mode the look and size follow from logNumber alone; in normal
 * mode a merge grows the current size and finds material and picture by name.
 */
#include "game/Numbes.h"

#include <cassert>

#include "game/BallAssets.h"
#include "game/BallMath.h"
#include "game/Features.h"
#include "game/GameRuleUtilities.h"
#include "game/Main.h"
#include "game/RemoteConfig.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/tween/Tweens.h"

namespace tumblix {

using platform::Vec3;

namespace {
void DisableColliders(platform::GameObject* g) {
    for (auto* c : g->GetComponents<platform::Collider>()) c->SetEnabled(false);
}

// The ball's own renderer and, for the look the mesh settings switch on, the renderer of the
// single child of each "Ball" child: that one is what shows while the root's is off.
void SetBallMaterial(platform::GameObject* root, const std::shared_ptr<platform::Material>& m) {
    if (auto* r = root->GetComponent<platform::MeshRenderer>()) r->SetMaterial(m);
    for (auto& child : root->children()) {
        // rfind with position 0 tests whether the name starts with "Ball". Requiring exactly one
        // child makes child(0) valid and skips children built differently.
        if (child->name.rfind("Ball", 0) != 0 || child->childCount() != 1) continue;
        if (auto* r = child->child(0)->GetComponent<platform::MeshRenderer>()) r->SetMaterial(m);
    }
}
}  // namespace

void Numbes::Reflect(platform::FieldVisitor& v) {
    Ball::Reflect(v);
    v.AssetPath("_assets", [this](const std::string& path) { _assets = BallAssets::Load(path); });
    v("_index", _index);
    v("logNumber", logNumber);
    v("_spriteRenderer", _spriteRenderer);
    v("_numberText", _numberText);
}

void Numbes::Awake() { SetUp(); }

void Numbes::SetUp() {
    // Zero or less means that no number was assigned, so it is read from the name of the material.
    // This has to happen before a material is swapped. A name that is no number is logged and
    // leaves _index as it was.
    if (_index <= 0) {
        auto* r = gameObject()->GetComponent<platform::MeshRenderer>();
        std::string name = r && r->material() ? r->material()->name : "";
        try {
            _index = GameRuleUtilities::StringToNumber(name);
        } catch (const std::exception& e) {
            platform::Log::Exception(e,
                                     "Numbes " + gameObject()->name + " material '" + name + "'");
        }
    }
    if (logNumber <= 0) logNumber = Log2(_index);
}

int Numbes::Number() const { return BallMath::NumberFromValue(_index); }

// Half the x scale, which takes the ball to be evenly scaled and one unit wide at scale 1: a scale
// of 3 gives 1.5. The cast is there because transform() is not const.
float Numbes::Radius() const {
    return const_cast<Numbes*>(this)->transform().localScale().x * 0.5f;
}

platform::RigidBody* Numbes::GetRigidbody() const {
    // Asked many times a step by the ball's own update, the others' and the autoplayer.
    if (_bodyVersion != platform::GameObject::StructureVersion()) {
        // Looked up again only when the structure version has moved, and a null result is cached
        // too. Adding or removing a body must therefore change that version; the assert below
        // checks this in debug builds.
        _body = gameObject()->GetComponent<platform::RigidBody>();
        _bodyVersion = platform::GameObject::StructureVersion();
    }
    assert(_body == gameObject()->GetComponent<platform::RigidBody>());
    return _body;
}

float Numbes::GetScaleByLogNumber(int logNumber) {
    return BallMath::GetScaleByLogNumber(logNumber);
}

void Numbes::ManualFixedUpdate(float deltaTime) {
    if (!IsActiveAndEnabled()) return;
    Ball::ManualFixedUpdate(deltaTime, WorldGravityY(), 0.001f);
}

void Numbes::ChangeLogNumber(int value) {
    logNumber = value;
    // The mask keeps the shift within 64 bits, since a larger shift is undefined: 3 gives 8, while
    // 65 gives 2 although logNumber stays 65. Past 62 only logNumber is meaningful, and the
    // endless look uses that one.
    _index = static_cast<std::int64_t>(std::uint64_t(1) << (value & 63));
    UpdateBall();
}

// Adding to the exponent multiplies the number: a ball of 8 (3) with a ratio of 2 becomes 32 (5),
// and a negative ratio divides.
void Numbes::ChangeLogNumberByRatioLogN(int ratioLogN) { ChangeLogNumber(logNumber + ratioLogN); }

// Only the list changes here; the ball shows a new material at its next UpdateBall or merge.
void Numbes::ReplaceMaterials(const std::vector<std::shared_ptr<platform::Material>>& materials) {
    if (_assets) _assets->materials = materials;
}

platform::TextMesh* Numbes::numberText() {
    if (_numberText) return _numberText;
    // Includes inactive children, so a hidden text is reused instead of a second one being cloned.
    // The result may still be null when there is neither a child nor a prefab, and callers check
    // for that.
    _numberText = gameObject()->GetComponentInChildren<platform::TextMesh>(true);
    if (_numberText) return _numberText;
    if (_assets && _assets->numberTextPrefab) {
        auto copy = platform::Scene::CloneTree(*_assets->numberTextPrefab);
        // Taken before the move below, which leaves copy empty.
        platform::GameObject* g = copy.get();
        if (gameObject()->scene())
            gameObject()->scene()->Add(std::move(copy), gameObject());
        else
            gameObject()->AddChild(std::move(copy));
        _numberText = g->GetComponentInChildren<platform::TextMesh>(true);
    }
    return _numberText;
}

void Numbes::UpdateBall() {
    if (logNumber < 0) logNumber = Log2(_index);
    size_t spriteCount = _assets ? _assets->numSprites.size() : 0;
    // Pictures start at logNumber 1, so with 10 of them 10 uses index 9 and 11 falls back to text.
    // For 0 the cast wraps to a huge value and also ends in the text branch.
    if (size_t(logNumber - 1) >= spriteCount || logNumber < 1 || !_spriteRenderer) {
        if (platform::TextMesh* t = numberText())
            t->text = GameRuleUtilities::LogNumberToString(logNumber);
        if (_spriteRenderer) _spriteRenderer->gameObject()->SetActive(false);
    } else {
        _spriteRenderer->sprite = _assets->numSprites[size_t(logNumber - 1) % spriteCount];
    }
    if (_assets && !_assets->materials.empty()) {
        // The second remainder keeps the index in range below 1 as well: with 11 materials, 12
        // gives 0 and 0 gives 10, where a plain remainder would give -1.
        size_t n = _assets->materials.size();
        // The materials repeat when the number runs past the list.
        size_t i = static_cast<size_t>(((logNumber - 1) % int(n) + int(n)) % int(n));
        SetBallMaterial(gameObject(), _assets->materials[i]);
    }
    if (Main::infinityMode) {
        float s = GetScaleByLogNumber(logNumber);
        transform().SetLocalScale({s, s, s});
    }
}

void Numbes::OnMerge(Ball* other) {
    // The player takes the merge over, so its own rules apply and this ball changes nothing
    // itself.
    if (other->IsPlayer()) {
        other->OnMerge(this);
        return;
    }
    // Both forms of the value move before the tween, so code asking during the next 0.1 seconds
    // already gets the new number: 4 becomes 8 and logNumber 2 becomes 3.
    _index <<= 1;
    logNumber += 1;
    OnNumberChange(Number());
    platform::GameObject* absorbed = other->gameObject();
    // Without colliders the absorbed ball can glide into this one without pushing it or merging
    // again on the way.
    DisableColliders(absorbed);
    // Either object may be gone when the tween ends. The handle to this ball is tested before any
    // member is touched, and a lost absorbed ball reaches FinishMerge as null.
    platform::ObjectHandle self(gameObject()), gone(absorbed);
    platform::Tweens::Move(absorbed, Position(), 0.1f).OnComplete([this, self, gone] {
        if (!self) return;
        FinishMerge(gone.Get());
    });
}

void Numbes::FinishMerge(platform::GameObject* absorbed) {
    if (Main::infinityMode) {
        UpdateBall();
    } else {
        // Growth is added to the present size, so 1.0 becomes 1.2 and then 1.4, whatever the
        // number is.
        float s = transform().localScale().x + 0.2f;
        transform().SetLocalScale({s, s, s});
        std::string name = std::to_string(_index);
        if (Features::UsesBallMeshes(Config().BallMeshVersion())) {
            // The list starts with the mesh for 2, so 8 uses index 2. A number past its end keeps
            // the mesh it has.
            int k = Log2(_index) - 1;
            if (k >= 0 && k < int(_ballMeshes.size())) SetMesh28(gameObject(), _ballMeshes[k]);
        }
        // Every number may share one mesh: the colour of the new number comes from its
        // material, under either look.
        if (_assets)
            for (auto& m : _assets->materials)
                if (m && m->name == name) {
                    SetBallMaterial(gameObject(), m);
                    break;
                }
        // A ball without a picture shows its number as text.
        if (!_spriteRenderer) {
            if (platform::TextMesh* t = numberText())
                t->text = GameRuleUtilities::LogNumberToString(logNumber);
        } else if (_assets)
            for (auto& sp : _assets->numSprites)
                if (sp && sp->name == "num_" + name) {
                    _spriteRenderer->sprite = sp;
                    break;
                }
    }
    // An impulse is divided by the mass, so a heavier ball hops less after a merge.
    if (platform::RigidBody* rb = GetRigidbody())
        rb->AddForce({0, 8, 10}, platform::ForceMode::Impulse);
    if (absorbed) absorbed->SetActive(false);
}

void Numbes::OnTriggerEnter(platform::Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Clear")) return;
    platform::RigidBody* rb = GetRigidbody();
    if (!rb) return;
    float r1 = platform::Random::Value();
    float r2 = platform::Random::Value();
    // VelocityChange ignores mass, so balls of every size jump alike. The random part is centred
    // on zero: 0.8 gives a sideways speed of 3 and 0.5 gives none.
    rb->AddForce({(r1 - 0.5f) * 10, 20, (r2 - 0.5f) * 10}, platform::ForceMode::VelocityChange);
}

}  // namespace tumblix
