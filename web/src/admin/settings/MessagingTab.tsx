// The Messaging tab: provider and credentials for e-mail, SMS and WhatsApp, kept ready for a
// later release. Nothing is sent: every channel stays disabled, and the tab says so.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Check, Mail, MessageSquare, Send, TriangleAlert, type LucideIcon } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import { SecretInput } from './fields';
import {
  saveMessagingChannel, senderIdFromInput, smtpPortFromInput,
  type ChannelName, type MessagingChannels,
} from './api';

const PROVIDERS: Record<ChannelName, [string, string][]> = {
  email: [['smtp', 'SMTP'], ['sendgrid', 'SendGrid'], ['mailgun', 'Mailgun'], ['ses', 'AWS SES']],
  sms: [['msg91', 'MSG91'], ['textlocal', 'TextLocal'], ['twilio', 'Twilio'], ['karix', 'Karix'], ['fast2sms', 'Fast2SMS']],
  whatsapp: [['cloud_api', 'Meta Cloud API (official)'], ['twilio', 'Twilio'], ['msg91', 'MSG91'], ['wati', 'WATI'], ['aisensy', 'AiSensy']],
};

const SAVED_FEEDBACK_MS = 2000;

export function MessagingTab({ loaded }: { loaded: MessagingChannels }) {
  const [channels, setChannels] = useState<MessagingChannels>(loaded);
  const [savedChannel, setSavedChannel] = useState<ChannelName | null>(null);
  const [failure, setFailure] = useState<{ channel: ChannelName; reason: string } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);

  const edit = <C extends ChannelName>(channel: C, changes: Partial<MessagingChannels[C]>) =>
    setChannels((all) => ({ ...all, [channel]: { ...all[channel], ...changes } }));
  const text = (value: unknown) => (typeof value === 'string' ? value : '');

  const save = (channel: ChannelName) => {
    const result = saveMessagingChannel(channel, channels[channel]);
    clearTimeout(timer.current);
    if (!result.ok) {
      setSavedChannel(null);
      setFailure({ channel, reason: result.reason });
      return;
    }
    setFailure(null);
    setChannels((all) => ({ ...all, [channel]: result.record }));
    setSavedChannel(channel);
    timer.current = setTimeout(() => setSavedChannel(null), SAVED_FEEDBACK_MS);
  };

  const card = (channel: ChannelName, title: string, Icon: LucideIcon, description: string,
    saveLabel: string, fields: ComponentChildren, iconColour?: string) => (
    <section class="st-card st-channel" data-testid={`channel-${channel}`}>
      <h2 class="st-card__title">
        <Icon size={18} aria-hidden="true" color={iconColour} />
        {title}
        <span class="st-badge st-badge--muted">Disabled</span>
      </h2>
      <p class="st-card__subtitle">{description}</p>
      <select class="st-input" aria-label={`${title} provider`} value={channels[channel].provider}
        onChange={(e) => edit(channel, { provider: e.currentTarget.value })}>
        <option value="">— Select provider —</option>
        {PROVIDERS[channel].map(([value, label]) => <option key={value} value={value}>{label}</option>)}
      </select>
      {fields}
      {failure?.channel === channel && (
        <p class="st-message st-message--error" role="alert">
          <TriangleAlert size={16} aria-hidden="true" />
          <span>{failure.reason}</span>
        </p>
      )}
      <button type="button" class={`st-btn st-btn--wide ${savedChannel === channel ? 'st-btn--success' : 'st-btn--primary'}`}
        onClick={() => save(channel)}>
        {savedChannel === channel ? <><Check size={16} aria-hidden="true" />Saved</> : saveLabel}
      </button>
    </section>
  );

  const { email, sms, whatsapp } = channels;
  const input = (placeholder: string, value: unknown, onValue: (text: string) => void) => (
    <input class="st-input" placeholder={placeholder} value={text(value)} onInput={(e) => onValue(e.currentTarget.value)} />
  );
  // The sender ID is rewritten as it is typed; the field must show the rewritten text even
  // when the record does not change (a seventh character typed).
  const senderId = (e: { currentTarget: HTMLInputElement }) => {
    const normal = senderIdFromInput(e.currentTarget.value);
    e.currentTarget.value = normal;
    edit('sms', { senderId: normal });
  };
  const port = (e: { currentTarget: HTMLInputElement }) => {
    const value = smtpPortFromInput(e.currentTarget.value);
    if (e.currentTarget.value !== '' && e.currentTarget.value !== String(value)) e.currentTarget.value = String(value);
    edit('email', { port: value });
  };

  return (
    <div class="st-stack">
      <div class="st-banner" role="note">
        <TriangleAlert size={18} aria-hidden="true" />
        <div>
          <strong>Coming Soon — Messaging Channels</strong>
          <p>
            Email, SMS (DLT), and WhatsApp delivery will be enabled in upcoming releases. Pre-fill credentials below so
            they're ready when each channel goes live. Nothing is sent while channels remain disabled.
          </p>
        </div>
      </div>
      <div class="st-channels">
        {card('email', 'Email', Mail, 'SMTP, SendGrid, Mailgun, or AWS SES.', 'Save Email Config', <>
          {email.provider === 'smtp' && (
            <div class="st-grid">
              {input('smtp.yourdomain.com', email.host, (host) => edit('email', { host }))}
              <input class="st-input" type="number" placeholder="Port (587)" value={String(email.port ?? 587)} onInput={port} />
              {input('Username', email.username, (username) => edit('email', { username }))}
              <SecretInput placeholder="Password" value={text(email.password)} onValue={(password) => edit('email', { password })} />
            </div>
          )}
          {['sendgrid', 'mailgun', 'ses'].includes(email.provider) && (
            <SecretInput placeholder="API key" value={text(email.apiKey)} onValue={(apiKey) => edit('email', { apiKey })} />
          )}
          {email.provider !== '' && (
            <div class="st-grid">
              {input('From name', email.fromName, (fromName) => edit('email', { fromName }))}
              {input('From address', email.fromAddress, (fromAddress) => edit('email', { fromAddress }))}
            </div>
          )}
        </>)}
        {card('sms', 'SMS (DLT)', MessageSquare,
          'India-compliant SMS via DLT sender ID. Register templates on TRAI DLT portal first.', 'Save SMS Config', <>
            <SecretInput placeholder="API key" value={text(sms.apiKey)} onValue={(apiKey) => edit('sms', { apiKey })} />
            <input class="st-input" placeholder="Sender ID (6-char, e.g. QUOVAN)" value={text(sms.senderId)} onInput={senderId} />
            {input('DLT Principal Entity ID', sms.dltPrincipalEntityId, (dltPrincipalEntityId) => edit('sms', { dltPrincipalEntityId }))}
          </>)}
        {card('whatsapp', 'WhatsApp', Send,
          'Meta Cloud API, Twilio, MSG91, WATI, or AiSensy. Requires Business verification.', 'Save WhatsApp Config', <>
            <SecretInput placeholder="API key / access token" value={text(whatsapp.apiKey)} onValue={(apiKey) => edit('whatsapp', { apiKey })} />
            {whatsapp.provider === 'cloud_api' && (
              <>
                {input('Phone Number ID', whatsapp.phoneNumberId, (phoneNumberId) => edit('whatsapp', { phoneNumberId }))}
                {input('Business Account ID', whatsapp.businessAccountId, (businessAccountId) => edit('whatsapp', { businessAccountId }))}
              </>
            )}
            {input('From number (+91XXXXXXXXXX)', whatsapp.fromNumber, (fromNumber) => edit('whatsapp', { fromNumber }))}
          </>, '#25D366')}
      </div>
    </div>
  );
}
