// The Settings page's body: the administrator sign-in, then the Settings panel, with the
// forced replacement of the default credentials over it while they are in use. The shell
// (web/src/shell/routes.tsx) places it between the "admin" header and the footer.
import { useState } from 'preact/hooks';
import { SignInCard, SetSecurePasswordDialog } from './settings/SignIn';
import { SettingsPanel } from './settings/SettingsPanel';
import { adminLogout, isAdminAuthenticated } from './settings/api';
import './settings/settings.css';

export default function AdminPage() {
  // The signed-in test runs each time the page opens.
  const [state, setState] = useState(isAdminAuthenticated);
  // A new panel (and so a fresh data load) once the forced replacement has stored the new name.
  const [panelKey, setPanelKey] = useState(0);

  if (!state.authenticated) {
    return <SignInCard onSignedIn={(mustChange) => setState({ authenticated: true, mustChange })} />;
  }
  return (
    <>
      <SettingsPanel
        key={panelKey}
        onLogout={() => {
          adminLogout();
          setState({ authenticated: false, mustChange: false });
        }}
      />
      {state.mustChange && (
        <SetSecurePasswordDialog
          onDone={() => {
            setState({ authenticated: true, mustChange: false });
            setPanelKey((k) => k + 1);
          }}
        />
      )}
    </>
  );
}
