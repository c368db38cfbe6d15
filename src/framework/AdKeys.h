#pragma once
// The product's ad and attribution keys. The base answers none for everything (no ad or
// tracking service is used); a product registers one derived holder.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace vantu {

class AdKeys {
public:
    virtual ~AdKeys() = default;
    virtual std::optional<std::string> MediationSdkKey() const { return std::nullopt; }
    virtual std::optional<std::string> InterstitialAdUnitId() const { return std::nullopt; }
    virtual std::optional<std::string> RewardedAdUnitId() const { return std::nullopt; }
    virtual std::optional<std::string> BannerAdUnitId() const { return std::nullopt; }
    virtual std::optional<std::string> InstallTrackerApiKey() const { return std::nullopt; }
    virtual std::optional<std::string> AttributionAppToken() const { return std::nullopt; }

    static bool IsSet(const std::optional<std::string>& key) { return key && !key->empty(); }

    // A new instance of the product's holder.
    static std::unique_ptr<AdKeys> Instantiate() { return InstantiateDerivative<AdKeys>(); }

    // The first registered class derived from BaseType (other than the manual holder);
    // BaseType itself, with an error logged, when there is none.
    template <class BaseType>
    static std::unique_ptr<BaseType> InstantiateDerivative() {
        for (const Entry& e : Registry())
            if (e.base == std::type_index(typeid(BaseType)) && !e.manual)
                return std::unique_ptr<BaseType>(static_cast<BaseType*>(e.make().release()));
        LogMissing(BaseName<BaseType>());
        return std::make_unique<BaseType>();
    }

    // Registers Derived as a derivative of BaseType (and of AdKeys).
    template <class Derived, class BaseType = AdKeys>
    static void Register(const char* name, bool manual = false) {
        for (const Entry& e : Registry())
            if (e.name == name && e.base == std::type_index(typeid(BaseType))) return;
        Registry().push_back({name, std::type_index(typeid(BaseType)), manual,
                              [] { return std::unique_ptr<AdKeys>(new Derived()); }});
    }

    // Tests.
    static void ClearRegistry() { Registry().clear(); }

private:
    struct Entry {
        std::string name;
        std::type_index base;
        bool manual;
        std::function<std::unique_ptr<AdKeys>()> make;
    };
    static std::vector<Entry>& Registry();
    static void LogMissing(const std::string& baseName);
    template <class T>
    static std::string BaseName() {
        if constexpr (requires { T::kClassName; })
            return T::kClassName;
        else
            return typeid(T).name();
    }

public:
    static constexpr const char* kClassName = "AdKeys";
};

}  // namespace vantu
