// Typed access to the Settings area's operations in the core: the administrator sign-in and
// credential forms, the panel's saves and input rules, and the messaging channel records.
// No operation here hands back a password or its hash.
import { callCore } from '../../platform/core';
import type { AppSettings, InvoiceConfig, ReceiptConfig, TaxSettings } from '../../pos/api';

export type Refusal = { ok: false; reason: string };

export function isAdminAuthenticated(): { authenticated: boolean; mustChange: boolean } {
  return callCore('isAdminAuthenticated');
}

export function verifyAdminLogin(username: string, password: string, remember: boolean):
  { ok: true; mustChange: boolean } | Refusal {
  return callCore('verifyAdminLogin', { username, password, remember });
}

export function adminLogout(): void {
  callCore('adminLogout');
}

export function setInitialAdminCredentials(username: string, password: string, confirmation: string):
  { ok: true } | Refusal {
  return callCore('setInitialAdminCredentials', { username, password, confirmation });
}

export function changeAdminCredentials(current: string, username: string, password: string, confirmation: string):
  { ok: true; message: string } | Refusal {
  return callCore('changeAdminCredentials', { current, username, password, confirmation });
}

export interface PanelData {
  settings: AppSettings;
  receipt: ReceiptConfig;
  numbering: InvoiceConfig;
  tax: TaxSettings;
  username: string;
}

export function loadSettingsPanel(): PanelData {
  return callCore('loadSettingsPanel');
}

export type SettingsSection = 'business' | 'visibility' | 'backup' | 'receipt' | 'numbering' | 'tax';

export function saveSettingsSection<T>(section: SettingsSection, copy: T):
  { ok: true; record: T; message: string } | Refusal {
  return callCore('saveSettingsSection', { section, copy });
}

/** The numbering card's note when the preview cannot be a GST tax invoice number; '' when it can. */
export function invoiceNumberWarning(text: string): string {
  return callCore<{ warning: string }>('invoiceNumberWarning', { text }).warning;
}

/** "29-Karnataka" for a well-formed GSTIN; null otherwise. */
export function gstinPlace(gstin: string): string | null {
  return callCore<{ place: string | null }>('gstinPlace', { gstin }).place;
}

export function backupIntervalFromInput(text: string): number {
  return callCore<{ minutes: number }>('backupIntervalFromInput', { text }).minutes;
}

export function checkImageSize(field: 'logo' | 'signature', size: number): { ok: true } | Refusal {
  return callCore('checkImageSize', { field, size });
}

export function formatInvoiceNumber(template: string, serial = 1): string {
  return callCore<{ text: string }>('formatInvoiceNumber', { template, serial }).text;
}

// ---- messaging ----

export interface EmailChannel {
  enabled: false;
  provider: '' | 'smtp' | 'sendgrid' | 'mailgun' | 'ses' | string;
  host: string;
  port: number;
  secure: boolean;
  username: string;
  password: string;
  fromAddress: string;
  fromName: string;
  apiKey?: string;
  [extra: string]: unknown;
}

export interface SmsChannel {
  enabled: false;
  provider: string;
  apiKey: string;
  senderId: string;
  dltPrincipalEntityId: string;
  templates: unknown[];
  [extra: string]: unknown;
}

export interface WhatsAppChannel {
  enabled: false;
  provider: string;
  apiKey: string;
  phoneNumberId: string;
  businessAccountId: string;
  fromNumber: string;
  templates: unknown[];
  [extra: string]: unknown;
}

export interface MessagingChannels {
  email: EmailChannel;
  sms: SmsChannel;
  whatsapp: WhatsAppChannel;
}
export type ChannelName = keyof MessagingChannels;

export function loadMessagingChannels(): MessagingChannels {
  return callCore('loadMessagingChannels');
}

export function saveMessagingChannel<C extends ChannelName>(channel: C, record: MessagingChannels[C]):
  { ok: true; record: MessagingChannels[C] } | Refusal {
  return callCore('saveMessagingChannel', { channel, record });
}

export function senderIdFromInput(text: string): string {
  return callCore<{ text: string }>('senderIdFromInput', { text }).text;
}

export function smtpPortFromInput(text: string): number {
  return callCore<{ port: number }>('smtpPortFromInput', { text }).port;
}
